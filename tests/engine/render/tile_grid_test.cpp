// The tile grid: cells and their world positions, what a frame collects of it, and
// what lands on the screen from the atlas.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/engine_components.h"
#include "engine/render/sprite.h"
#include "engine/render/tile_grid.h"

namespace fs = std::filesystem;

namespace {

// Two 4×4 tiles, red and blue, each in a 1-pixel green border that must never show.
std::shared_ptr<engine::Sprite> Atlas() {
  const int w = 12, h = 6;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
      const bool border = y == 0 || y == 5 || x % 6 == 0 || x % 6 == 5;
      p[0] = !border && x < 6 ? 255 : 0;
      p[1] = border ? 255 : 0;
      p[2] = !border && x >= 6 ? 255 : 0;
      p[3] = 255;
    }
  return engine::Sprite::FromPixels(w, h, px, "atlas");
}

std::unique_ptr<engine::Engine> NullEngine() {
  auto registry = std::make_shared<engine::Registry>();
  engine::RegisterEngineComponents(*registry);
  return std::make_unique<engine::Engine>(engine::EngineConfig{}, std::make_unique<engine::NullPlatform>(), registry);
}

engine::TileGrid& AddGrid(engine::Engine& e) {
  auto& grid = e.scene().CreateObject("Ground").AddComponent<engine::TileGrid>();
  grid.atlas.data = Atlas();
  grid.tilePixels = 4;
  grid.atlasPadding = 1;
  grid.tiles = {{"red", 0, 0}, {"blue", 1, 0}};
  return grid;
}

TEST(TileGridTest, CellsHoldTilesAndSitWhereTheConventionSays) {
  auto e = NullEngine();
  engine::TileGrid& grid = AddGrid(*e);
  EXPECT_EQ(grid.TileIndex("blue"), 1);
  EXPECT_EQ(grid.TileIndex("lava"), engine::TileGrid::kNoTile);
  grid.SetTile({-3, 2}, 1);
  grid.SetTile({5, -4}, 0);
  grid.SetTile({5, -4}, 1);  // replaced, still one tile
  EXPECT_EQ(grid.TileCount(), 2);
  EXPECT_EQ(grid.GetTile({-3, 2}), 1);
  EXPECT_EQ(grid.GetTile({5, -4}), 1);
  EXPECT_EQ(grid.GetTile({0, 0}), engine::TileGrid::kNoTile);  // inside the stored rectangle, never set
  EXPECT_EQ(grid.GetTile({100, 100}), engine::TileGrid::kNoTile);
  grid.SetTile({-3, 2}, engine::TileGrid::kNoTile);
  EXPECT_EQ(grid.TileCount(), 1);

  // A cell's position is its centre; the object's position and scale place the grid.
  engine::GameObject& o = grid.gameObject();
  o.localPosition = {10, -2, 0};
  o.localScale = {2, 3, 1};
  grid.cellSize = {0.5f, 1};
  EXPECT_EQ(grid.CellToWorld({0, 0}), (engine::Vec3{10.5f, -0.5f, 0}));
  EXPECT_EQ(grid.CellToWorld({-2, 1}), (engine::Vec3{8.5f, 2.5f, 0}));
  EXPECT_EQ(grid.WorldToCell({8.6f, 2.4f}), (engine::TileCell{-2, 1}));
  EXPECT_EQ(grid.WorldToCell({10.0f, -2.0f}), (engine::TileCell{0, 0}));  // the corner belongs to the cell above it

  EXPECT_EQ(grid.SourceRect(1).x, 7);
  EXPECT_EQ(grid.SourceRect(1).y, 1);
  EXPECT_EQ(grid.SourceRect(1).w, 4);

  grid.ClearAllTiles();
  EXPECT_EQ(grid.TileCount(), 0);
  EXPECT_EQ(grid.GetTile({5, -4}), engine::TileGrid::kNoTile);
}

TEST(TileGridTest, BadTilesAndFarCellsAreRefusedAndChangeNothing) {
  auto e = NullEngine();
  engine::TileGrid& grid = AddGrid(*e);
  grid.SetTile({0, 0}, 0);
  EXPECT_THROW(grid.SetTile({1, 0}, 2), engine::InvalidOperationError);
  EXPECT_THROW(grid.SetTile({1, 0}, -7), engine::InvalidOperationError);
  try {
    grid.SetTile({5'000'000, 0}, 0);
    ADD_FAILURE() << "a cell millions of cells away was stored";
  } catch (const engine::InvalidOperationError& err) {
    EXPECT_STREQ(err.what(), "Tile grid cell (5000000, 0) lies too far from the others");
  }
  EXPECT_EQ(grid.TileCount(), 1);
  EXPECT_EQ(grid.GetTile({0, 0}), 0);
}

TEST(TileGridTest, AFrameCollectsOnlyTheCellsInView) {
  auto e = NullEngine();
  engine::TileGrid& grid = AddGrid(*e);
  for (int x = -500; x < 500; ++x)
    for (int y = 0; y < 4; ++y) grid.SetTile({x, y}, (x + y) & 1);
  std::vector<engine::DrawQuad> quads;
  quads.reserve(512);
  // About 27 × 15 units around the origin: 27 columns of 4 tiles, and a cell's margin each side.
  grid.CollectVisibleQuads(quads, {{-13.3f, -7.5f}, {13.3f, 7.5f}});
  EXPECT_GE(quads.size(), 27u * 4);
  EXPECT_LE(quads.size(), 31u * 4);
  for (const engine::DrawQuad& q : quads) {
    EXPECT_GT(q.center.x, -15.0f);
    EXPECT_LT(q.center.x, 15.0f);
    EXPECT_EQ(q.size, (engine::Vec2{1, 1}));
    EXPECT_EQ(q.source.w, 4);
    EXPECT_TRUE(q.opaque);
  }
  quads.clear();
  grid.CollectVisibleQuads(quads, {{2000, 0}, {2030, 15}});  // nowhere near
  EXPECT_TRUE(quads.empty());
  grid.CollectQuads(quads);
  EXPECT_EQ(quads.size(), 4000u);
}

// 320×180, 12 pixels a unit: world (x, y) is pixel (160 + 12x, 90 - 12y).
TEST(TileGridTest, TilesAreDrawnFromTheirSquareOfTheAtlas) {
  engine::SdlPlatformOptions options;
  options.headless = true;
  options.width = 320;
  options.height = 180;
  options.fixedFrameLength = 1.0 / 60;
  engine::EngineConfig config;
  config.fixedFrameLength = 1.0 / 60;
  auto registry = std::make_shared<engine::Registry>();
  engine::RegisterEngineComponents(*registry);
  engine::Engine e(config, engine::CreateSdlPlatform(options), registry);
  e.scene().CreateObject("Camera").AddComponent<engine::Camera>().backgroundColor = {0, 0, 0, 1};
  engine::TileGrid& grid = AddGrid(e);
  grid.cellSize = {2, 2};
  grid.SetTile({0, 0}, 0);
  grid.SetTile({1, 0}, 1);
  grid.SetTile({-1, -1}, 1);

  e.Frame(0);
  const fs::path shot = fs::temp_directory_path() / ("chomp-tiles-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(e.platform().SaveScreenshot(shot.string()));
  SDL_Surface* loaded = IMG_Load(shot.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  fs::remove(shot);
  auto at = [&](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(img->pixels) + y * img->pitch + x * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(172, 78), (std::vector<int>{255, 0, 0}));  // cell (0, 0): world (1, 1)
  EXPECT_EQ(at(196, 78), (std::vector<int>{0, 0, 255}));  // cell (1, 0)
  EXPECT_EQ(at(148, 102), (std::vector<int>{0, 0, 255}));  // cell (-1, -1)
  EXPECT_EQ(at(172, 102), (std::vector<int>{0, 0, 0}));    // an empty cell
  // Edges of the cells: the tile's own pixels, never the green around it in the atlas.
  for (int x : {160, 161, 182, 183, 184, 185, 206, 207})
    for (int y : {67, 68, 88, 89}) EXPECT_EQ(at(x, y)[1], 0) << x << ", " << y;
  SDL_FreeSurface(img);
}

}  // namespace
