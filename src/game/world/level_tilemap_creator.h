#pragma once
// Builds the level's ground once, at start: one tile per character of the text map and,
// on some cells, weighted random decorations. All its randomness comes from one source
// seeded by `randomSeed`, so a seed always gives the same level.
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/tile_grid.h"
#include "engine/scene/level_grid.h"
#include "engine/scene/template.h"
#include "game/world/distributions.h"
#include "game/world/weighted.h"

namespace game {

// A character of the map and the tile it shows (a tile of the grid by name; empty: none).
struct TilemapKey {
  std::string key;
  std::string tile;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("key", key);
    v("tile", tile);
  }
};

// A decoration that may grow on cells of a character. `weight` is both the chance that
// it is a candidate on a cell and its weight in the pick among the candidates.
class DoodadKey : public Weighted {
 public:
  std::string key;
  MinMaxFloat xOffset;
  MinMaxFloat yOffset;
  MinMaxFloat xScale{1, 1};
  MinMaxFloat yScale{1, 1};
  engine::Asset<engine::Template> doodadPrefab;  // carries a LevelDoodad and a state machine with "DoodadType"

  void VisitSettings(engine::SettingsVisitor& v) {
    Weighted::VisitSettings(v);
    v("key", key);
    v("xOffset", xOffset);
    v("yOffset", yOffset);
    v("xScale", xScale);
    v("yScale", yScale);
    v("doodadPrefab", doodadPrefab);
  }
};

class LevelTilemapCreator : public engine::Component {
 public:
  engine::Asset<engine::LevelGrid> levelGrid;
  engine::Ref<engine::TileGrid> tilemap;
  int xOffset = 0;
  int yOffset = 0;
  std::vector<TilemapKey> tilemapKeys;
  std::vector<DoodadKey> doodadKeys;
  int randomSeed = 12345;
  bool generateDoodads = true;
  engine::Ref<engine::GameObject> doodadParent;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("levelGrid", levelGrid);
    v("tilemap", tilemap);
    v("xOffset", xOffset);
    v("yOffset", yOffset);
    v("tilemapKeys", tilemapKeys);
    v("doodadKeys", doodadKeys);
    v("randomSeed", randomSeed);
    v("generateDoodads", generateDoodads);
    v("doodadParent", doodadParent);
  }
  // Checks the settings (a missing grid, map, tile or decoration template is reported
  // here, once, and nothing is built), then builds.
  void Start() override;

  void BuildLevel();

 private:
  void CheckSettings() const;
  std::shared_ptr<SeededRandom> random_;
};

}  // namespace game
