/*
 * Turns a text map into ground tiles and scattered decorations. Start seeds the random source and
 * hands over to BuildLevel, which validates the settings before it touches the grid, indexes the
 * keys by map symbol, then walks the map row by row. A cell that gets a tile may also grow one
 * decoration. The decorations share the builder's random source, so the order of cells, keys and
 * samples is part of what a seed means.
 */
#include "game/world/level_tilemap_creator.h"

#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/world/level_doodad.h"
#include "game/world/weighted_choice.h"

namespace game {
namespace {

using nlohmann::json;

// Looks at the object's own components only, not at its children, since BuildLevel later fetches
// LevelDoodad from the copy itself.
bool HasComponent(const json& object, std::string_view type) {
  auto components = object.find("components");
  if (components == object.end() || !components->is_array()) return false;
  for (const json& c : *components)
    if (c.is_object() && c.value("type", std::string()) == type) return true;
  return false;
}

// An Animator with the integer "DoodadType", on the object or one of its children.
bool HasDoodadMachine(const json& object) {
  if (auto components = object.find("components"); components != object.end() && components->is_array())
    for (const json& c : *components) {
      if (!c.is_object() || c.value("type", std::string()) != "Animator") continue;
      if (auto params = c.find("parameters"); params != c.end() && params->is_array())
        for (const json& p : *params)
          if (p.is_object() && p.value("name", std::string()) == "DoodadType" && p.value("type", std::string()) == "Int")
            return true;
    }
  // Searches the children too because LevelDoodad::Start requires its Animator through
  // Where::Children, so the machine may sit below the root.
  if (auto children = object.find("children"); children != object.end() && children->is_array())
    for (const json& child : *children)
      if (child.is_object() && HasDoodadMachine(child)) return true;
  return false;
}

}  // namespace

void LevelTilemapCreator::CheckSettings() const {
  const std::string who = "LevelTilemapCreator on " + gameObject().name() + ": ";
  if (!tilemap) throw engine::InvalidOperationError(who + "no tilemap is set");
  if (!levelGrid) throw engine::InvalidOperationError(who + "no levelGrid is set");
  for (std::size_t i = 0; i < tilemapKeys.size(); ++i) {
    const TilemapKey& k = tilemapKeys[i];
    // An empty tile name is a legal way to leave cells blank; only a name the grid does not know
    // is an error. After this check, kNoTile in BuildLevel means a deliberate blank.
    if (!k.tile.empty() && tilemap->TileIndex(k.tile) == engine::TileGrid::kNoTile)
      throw engine::InvalidOperationError(who + "tilemapKeys/" + std::to_string(i) + ": the tile grid has no tile \"" +
                                          k.tile + "\"");
  }
  if (!generateDoodads) return;
  for (std::size_t i = 0; i < doodadKeys.size(); ++i) {
    const DoodadKey& d = doodadKeys[i];
    const std::string where = who + "doodadKeys/" + std::to_string(i) + ": ";
    if (!d.doodadPrefab) throw engine::InvalidOperationError(where + "no doodadPrefab");
    const json& data = d.doodadPrefab->data();
    if (!HasComponent(data, "LevelDoodad"))
      throw engine::InvalidOperationError(where + d.doodadPrefab->path() + " has no LevelDoodad");
    if (!HasDoodadMachine(data))
      throw engine::InvalidOperationError(where + d.doodadPrefab->path() +
                                          " has no Animator with the integer \"DoodadType\"");
  }
}

void LevelTilemapCreator::Start() {
  random_ = std::make_shared<SeededRandom>(randomSeed);
  BuildLevel();
}

void LevelTilemapCreator::BuildLevel() {
  // Covers a direct call without Start. A repeated call continues the existing sequence instead of
  // restarting it from randomSeed.
  if (!random_) random_ = std::make_shared<SeededRandom>(randomSeed);
  CheckSettings();
  engine::TileGrid& grid = *tilemap;

  // Later keys replace earlier ones; decorations keep the settings' order.
  std::map<std::string, int, std::less<>> tileOf;
  for (const TilemapKey& k : tilemapKeys) tileOf[k.key] = k.tile.empty() ? engine::TileGrid::kNoTile : grid.TileIndex(k.tile);
  // Holds pointers into doodadKeys, so that vector must not change during the build.
  std::map<std::string, std::vector<const DoodadKey*>, std::less<>> doodadsOf;
  for (const DoodadKey& d : doodadKeys) doodadsOf[d.key].push_back(&d);

  grid.ClearAllTiles();
  const engine::LevelGrid& level = *levelGrid;
  std::vector<const DoodadKey*> candidates;
  // Characters without a key: one log line each after the build, at its first cell, with
  // how many cells it took, in the order they were met (a map of them is no flood).
  struct Missing {
    std::string symbol;
    std::size_t x, y, cells;
  };
  std::vector<Missing> missing;
  std::map<std::string, std::size_t, std::less<>> missingIndex;
  for (std::size_t y = 0; y < level.RowCount(); ++y) {
    for (std::size_t x = 0; x < level.RowLength(y); ++x) {
      const std::string_view s = level.Cell(x, y);
      auto tile = tileOf.find(s);
      if (tile == tileOf.end()) {
        auto [at, first] = missingIndex.try_emplace(std::string(s), missing.size());
        // The count starts at 0 because the next line adds this first cell too: a symbol met on 3
        // cells ends at 3 and is logged with "and 2 more cells".
        if (first) missing.push_back({std::string(s), x, y, 0});
        ++missing[at->second].cells;
        continue;
      }
      // A blank cell gets no decoration either and uses up no random draw.
      if (tile->second == engine::TileGrid::kNoTile) continue;
      const engine::TileCell c{static_cast<int>(x) + xOffset, static_cast<int>(y) + yOffset};
      grid.SetTile(c, tile->second);

      if (!generateDoodads) continue;
      auto keys = doodadsOf.find(s);
      if (keys == doodadsOf.end()) continue;
      candidates.clear();
      // One draw per key, whether it passes or not: weight 0.3 passes on draws up to 0.3, weight 1
      // on every draw. Adding or reordering keys therefore shifts the draws that follow.
      for (const DoodadKey* d : keys->second)
        if (random_->NextFloat() <= d->weight) candidates.push_back(d);
      if (candidates.empty()) continue;
      // Takes draws even for a single candidate, and removes the pick from candidates, which is
      // refilled for each cell.
      const DoodadKey& d = *WeightedChoice::Pick(*random_, candidates);

      const engine::Template& prefab = *d.doodadPrefab;
      const engine::Vec3 w = grid.CellToWorld(c);
      engine::GameObject& copy = scene().Instantiate(prefab, {w.x, w.y, 0}, prefab.data().value("rotation", 0.0f),
                                                     doodadParent.Get());
      auto* doodad = copy.GetComponent<LevelDoodad>();
      if (!doodad) throw engine::InvalidOperationError(prefab.path() + " has no LevelDoodad");
      // Must happen before the decoration's Start, which throws without a source and draws its
      // variant from this same one.
      doodad->SetSeededRandom(random_);
      const float dx = d.xOffset.Sample(*random_);
      const float dy = d.yOffset.Sample(*random_);
      const float sx = d.xScale.Sample(*random_);
      const float sy = d.yScale.Sample(*random_);
      copy.SetPosition({w.x + dx, w.y + dy, 0});
      copy.localScale = {sx, sy, copy.localScale.z};
    }
  }
  for (const Missing& m : missing)
    engine::Log("Cannot find key: " + m.symbol + " at (" + std::to_string(m.x) + ", " + std::to_string(m.y) + ")" +
                (m.cells > 1 ? " and " + std::to_string(m.cells - 1) + " more cells" : std::string()));
}

}  // namespace game
