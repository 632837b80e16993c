/*
 * Keeps a grid of tile numbers and turns its filled cells into quads cut from one atlas sprite.
 * The cells lie row by row in one array covering the rectangle from (minX_, minY_), which grows to
 * take in each tile set outside it, so a cell's place in the array depends on that corner. Drawing
 * walks either the whole rectangle or the part a view touches, and both ways end in the same pass.
 */
#include "engine/render/tile_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

// Until the atlas has data, Collect draws nothing.
void TileGrid::Start() {
  if (!atlas.data && !atlas.path.empty()) atlas.data = engine().assets().Load<Sprite>(atlas.path);
}

// Of tiles sharing a name, the first is found.
int TileGrid::TileIndex(std::string_view name) const {
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].name == name) return static_cast<int>(i);
  return kNoTile;
}

// A width of 0 marks the grid as empty, so the next tile set starts a new rectangle at its own
// cell instead of stretching from the origin.
void TileGrid::ClearAllTiles() {
  cells_.clear();
  minX_ = minY_ = width_ = height_ = 0;
  tileCount_ = 0;
}

// Widens the rectangle just enough to hold `cell`. With columns 0 to 2 stored, a cell at x = -2
// gives nx0 = -2 and w = 5, and the old rows are copied in from column 2.
void TileGrid::Grow(TileCell cell) {
  if (width_ > 0 && cell.x >= minX_ && cell.x < minX_ + width_ && cell.y >= minY_ && cell.y < minY_ + height_)
    return;
  const long nx0 = width_ > 0 ? std::min<long>(minX_, cell.x) : cell.x;
  const long ny0 = width_ > 0 ? std::min<long>(minY_, cell.y) : cell.y;
  const long nx1 = width_ > 0 ? std::max<long>(minX_ + width_, cell.x + 1L) : cell.x + 1L;
  const long ny1 = width_ > 0 ? std::max<long>(minY_ + height_, cell.y + 1L) : cell.y + 1L;
  const long w = nx1 - nx0, h = ny1 - ny0;
  // Everything between far-off cells would be stored too. Throwing here, before any member
  // changes, leaves the grid as it was.
  if (w > kMaxCells || h > kMaxCells || w * h > kMaxCells)
    throw InvalidOperationError("Tile grid cell (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                                ") lies too far from the others");
  std::vector<std::int16_t> grown(static_cast<std::size_t>(w * h), static_cast<std::int16_t>(kNoTile));
  for (int y = 0; y < height_; ++y)
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_,
                grown.begin() + static_cast<std::ptrdiff_t>((minY_ + y - ny0) * w + (minX_ - nx0)));
  // The corner and size change only now, as the copying above still reads the old layout.
  cells_ = std::move(grown);
  minX_ = static_cast<int>(nx0);
  minY_ = static_cast<int>(ny0);
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
}

// Setting kNoTile clears a cell; the rectangle does not shrink. Tile numbers must also fit the 16
// bits a cell is stored in.
void TileGrid::SetTile(TileCell cell, int tile) {
  if (tile != kNoTile && (tile < 0 || tile >= static_cast<int>(tiles.size()) || tile > INT16_MAX))
    throw InvalidOperationError("Tile grid has no tile " + std::to_string(tile));
  // Clearing a cell outside the rectangle must not make it grow.
  if (tile == kNoTile && GetTile(cell) == kNoTile) return;
  Grow(cell);
  // Taken after Grow, which may replace the array.
  std::int16_t& slot = cells_[static_cast<std::size_t>((cell.y - minY_) * width_ + (cell.x - minX_))];
  // Reads the old tile before it is overwritten: filling an empty cell adds 1, swapping tiles adds
  // 0, clearing adds -1.
  tileCount_ += (tile != kNoTile) - (slot != kNoTile);
  slot = static_cast<std::int16_t>(tile);
}

int TileGrid::GetTile(TileCell cell) const {
  // In an empty grid the width of 0 makes this true for every cell.
  if (cell.x < minX_ || cell.x >= minX_ + width_ || cell.y < minY_ || cell.y >= minY_ + height_) return kNoTile;
  return cells_[static_cast<std::size_t>((cell.y - minY_) * width_ + (cell.x - minX_))];
}

// Gives the cell's centre, hence the half: with cells 1 unit wide and the object at 0, cell 2 is
// at 2.5. The object's rotation is not applied.
Vec3 TileGrid::CellToWorld(TileCell cell) const {
  const GameObject& o = gameObject();
  const Vec3 p = o.Position();
  const Vec2 s = o.LossyScale();
  return {p.x + (static_cast<float>(cell.x) + 0.5f) * cellSize.x * s.x,
          p.y + (static_cast<float>(cell.y) + 0.5f) * cellSize.y * s.y, p.z};
}

TileCell TileGrid::WorldToCell(Vec2 world) const {
  const Vec3 p = gameObject().Position();
  const Vec2 s = gameObject().LossyScale();
  const float w = cellSize.x * s.x, h = cellSize.y * s.y;
  // Cells without width or height cannot be divided by; cell (0, 0) is given.
  if (w == 0 || h == 0) return {};
  // Rounds down rather than towards zero, so -0.5 falls in cell -1 and not in 0.
  return {static_cast<int>(std::floor((world.x - p.x) / w)), static_cast<int>(std::floor((world.y - p.y) / h))};
}

// Each tile has padding on all sides: with 16-pixel tiles and a padding of 1 the pitch is 18, and
// column 2 starts at pixel 37. A number out of range throws.
PixelRect TileGrid::SourceRect(int tile) const {
  const TileDefinition& t = tiles.at(static_cast<std::size_t>(tile));
  const int pitch = tilePixels + 2 * atlasPadding;
  return {atlasPadding + t.column * pitch, atlasPadding + t.row * pitch, tilePixels, tilePixels};
}

// Needs a loaded atlas, which Collect makes sure of. The answers are kept because each one scans a
// tile's pixels; another atlas or number of tiles works them out anew.
bool TileGrid::TileOpaque(int tile) const {
  if (opaqueFor_ != atlas.data.get() || opaque_.size() != tiles.size()) {
    opaque_.assign(tiles.size(), false);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const PixelRect r = SourceRect(static_cast<int>(i));
      opaque_[i] = atlas.data->Opaque(r.x, r.y, r.w, r.h);
    }
    opaqueFor_ = atlas.data.get();
  }
  return opaque_[static_cast<std::size_t>(tile)];
}

void TileGrid::CollectQuads(std::vector<DrawQuad>& out) const {
  Collect(out, minX_, minY_, minX_ + width_, minY_ + height_);
}

void TileGrid::CollectVisibleQuads(std::vector<DrawQuad>& out, const ViewRect& view) const {
  if (width_ == 0) return;
  const Vec3 p = gameObject().Position();
  const Vec2 s = gameObject().LossyScale();
  const float w = std::fabs(cellSize.x * s.x), h = std::fabs(cellSize.y * s.y);
  // Written this way round so that NaN returns as well.
  if (!(w > 0) || !(h > 0)) return;
  // The cells the view touches, a cell's margin on each side for rounding.
  const auto first = [](float v, int lo, int hi) {
    // Clamped while still a float, since casting a value beyond int's range is undefined. A view
    // from 2.3 to 5.2 cells gives 1 and 7, the end not included.
    return static_cast<int>(std::clamp(std::floor(v) - 1.0f, static_cast<float>(lo), static_cast<float>(hi)));
  };
  const auto last = [](float v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::ceil(v) + 1.0f, static_cast<float>(lo), static_cast<float>(hi)));
  };
  const int x0 = first((view.min.x - p.x) / w, minX_, minX_ + width_);
  const int x1 = last((view.max.x - p.x) / w, minX_, minX_ + width_);
  const int y0 = first((view.min.y - p.y) / h, minY_, minY_ + height_);
  const int y1 = last((view.max.y - p.y) / h, minY_, minY_ + height_);
  Collect(out, x0, y0, x1, y1);
}

// One pass over the cells [x0, x1) × [y0, y1), bottom row first.
void TileGrid::Collect(std::vector<DrawQuad>& out, int x0, int y0, int x1, int y1) const {
  if (!atlas.data || tiles.empty()) return;
  const Vec3 p = gameObject().Position();
  const Vec2 s = gameObject().LossyScale();
  const Vec2 size{std::fabs(cellSize.x * s.x), std::fabs(cellSize.y * s.y)};
  for (int y = y0; y < y1; ++y) {
    // Not checked against the stored rectangle: callers must pass a range inside it.
    const std::int16_t* row = cells_.data() + static_cast<std::ptrdiff_t>(y - minY_) * width_;
    for (int x = x0; x < x1; ++x) {
      const int tile = row[x - minX_];
      // `tiles` may have become shorter since the cell was set.
      if (tile == kNoTile || tile >= static_cast<int>(tiles.size())) continue;
      DrawQuad& q = out.emplace_back();
      q.sprite = atlas.data;
      q.source = SourceRect(tile);
      q.center = {p.x + (static_cast<float>(x) + 0.5f) * cellSize.x * s.x,
                  p.y + (static_cast<float>(y) + 0.5f) * cellSize.y * s.y};
      // Sizes drop the sign while centres keep it, so a negative scale mirrors where the tiles lie
      // but not their pictures.
      q.size = size;
      q.color = color;
      q.order = order;
      q.opaque = TileOpaque(tile);
    }
  }
}

}  // namespace engine
