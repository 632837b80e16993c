#pragma once
// A grid of square cells at integer coordinates, each showing one tile of an atlas.
//
// Cell convention: cell (x, y) covers the rectangle from (x, y) × cellSize to
// (x + 1, y + 1) × cellSize in the grid object's space, +y up, so cell (0, 0) has its
// bottom-left corner on the object's position. CellToWorld gives a cell's centre.
// The object's position and scale place the grid; its rotation is not applied (a
// tile grid stays upright).
//
// Scene data:
//   {"type": "TileGrid", "atlas": "sprites/world/tiles.png", "tilePixels": 48, "atlasPadding": 2,
//    "tiles": [{"name": "grass", "column": 0, "row": 0}, ...]}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/drawable.h"
#include "engine/render/sprite.h"
#include "engine/settings/reflection.h"

namespace engine {

struct TileCell {
  int x = 0;
  int y = 0;
  friend bool operator==(TileCell, TileCell) = default;
};

// A tile of the atlas: the square at `column`, `row` (from the top-left).
struct TileDefinition {
  std::string name;
  int column = 0;
  int row = 0;
  void VisitSettings(SettingsVisitor& v) {
    v("name", name);
    v("column", column);
    v("row", row);
  }
};

class TileGrid : public Drawable {
 public:
  static constexpr int kNoTile = -1;
  // Cells the grid holds at most (the rectangle around every set cell).
  static constexpr long kMaxCells = 1L << 22;

  Asset<Sprite> atlas;
  int tilePixels = 48;    // side of one tile in the atlas
  int atlasPadding = 0;   // pixels around each tile in the atlas (its edges repeated, so neighbours never bleed in)
  Vec2 cellSize{1, 1};    // world units
  Color color;
  int order = 0;
  std::vector<TileDefinition> tiles;

  void VisitSettings(SettingsVisitor& v) override {
    v("atlas", atlas);
    v("tilePixels", tilePixels);
    v("atlasPadding", atlasPadding);
    v("cellSize", cellSize);
    v("color", color);
    v("order", order);
    v("tiles", tiles);
  }
  void Start() override;

  // The index of the tile of that name in `tiles`, or kNoTile.
  int TileIndex(std::string_view name) const;
  void ClearAllTiles();
  // kNoTile empties the cell. Throws InvalidOperationError for an index outside `tiles`,
  // and for a cell that would make the grid hold more than kMaxCells.
  void SetTile(TileCell cell, int tile);
  int GetTile(TileCell cell) const;
  // Cells that hold a tile.
  int TileCount() const { return tileCount_; }
  Vec3 CellToWorld(TileCell cell) const;
  TileCell WorldToCell(Vec2 world) const;
  // Where tile `tile` lies in the atlas.
  PixelRect SourceRect(int tile) const;

  void CollectQuads(std::vector<DrawQuad>& out) const override;
  void CollectVisibleQuads(std::vector<DrawQuad>& out, const ViewRect& view) const override;

 private:
  void Grow(TileCell cell);
  bool TileOpaque(int tile) const;
  void Collect(std::vector<DrawQuad>& out, int x0, int y0, int x1, int y1) const;

  // The rectangle of cells that storage covers; every set cell lies inside it.
  int minX_ = 0, minY_ = 0, width_ = 0, height_ = 0;
  std::vector<std::int16_t> cells_;  // row by row from minY_, kNoTile where empty
  int tileCount_ = 0;
  // Per tile of `tiles`, whether its atlas square is fully opaque; worked out once per atlas.
  mutable std::vector<bool> opaque_;
  mutable const Sprite* opaqueFor_ = nullptr;
};

}  // namespace engine
