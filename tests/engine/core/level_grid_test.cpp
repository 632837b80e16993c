// Level text maps: rows lowest first, one cell per character whatever its UTF-8 length,
// and files that cannot be used refused with the file and the JSON path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/scene/level_grid.h"

namespace {

using nlohmann::json;

// A row here is 64 cells but 256 bytes, so a limit counted in bytes would refuse a map that just
// fits.
TEST(LevelGridTest, TheLargestMapIsOneScreenOfCellsWhateverTheirLength) {
  // 16 rows of 64 characters, four bytes each in UTF-8.
  std::string row;
  for (int i = 0; i < 64; ++i) row += "🌼";
  const engine::LevelGrid level = engine::LevelGrid::FromRows(std::vector<std::string>(16, row));
  EXPECT_EQ(level.RowCount(), engine::LevelGrid::kMaxRows);
  EXPECT_EQ(level.RowLength(15), engine::LevelGrid::kMaxRowLength);
  // Column first, then row: the last cell of the last row.
  EXPECT_EQ(level.Cell(63, 15), "🌼");
}

// The last row mixes lengths: "a🌼é." takes 1 + 4 + 2 + 1 = 8 bytes but makes 4 cells. The empty
// row between keeps its place, so the rows after it do not move down.
TEST(LevelGridTest, EveryCharacterIsOneCellAndTheFirstRowIsTheLowest) {
  const engine::LevelGrid level = engine::LevelGrid::FromRows({"Gs", "", "a🌼é."});
  ASSERT_EQ(level.RowCount(), 3u);
  EXPECT_EQ(level.RowLength(0), 2u);
  EXPECT_EQ(level.RowLength(1), 0u);
  ASSERT_EQ(level.RowLength(2), 4u);
  EXPECT_EQ(level.Cell(1, 0), "s");
  EXPECT_EQ(level.Cell(1, 2), "🌼");
  EXPECT_EQ(level.Cell(2, 2), "é");
  EXPECT_EQ(level.Cell(3, 2), ".");
  // The row comes back as the text that went in, however it was cut into cells.
  EXPECT_EQ(level.Row(2), "a🌼é.");
}

TEST(LevelGridTest, WhatALevelFileCannotHoldIsNamedWithItsPath) {
  // A JSON value and the whole error text it must raise. Both over-long rows have 65 characters,
  // though one is 65 bytes and the other 60 + 5 × 4 = 80, so the count in the message is of
  // characters.
  struct Case {
    json level;
    const char* message;
  };
  const Case cases[] = {
      {json::array(), "levels/x.json: /: expected an object"},
      {json::object(), "levels/x.json: /floors: missing: the rows of the map, lowest first"},
      {json{{"floors", "GGG"}}, "levels/x.json: /floors: expected an array of strings"},
      {json{{"floors", {"GG", "ss", 7}}}, "levels/x.json: /floors/2: expected a string"},
      {json{{"floors", {"GG"}}, {"flors", 1}}, "levels/x.json: /flors: unknown field \"flors\""},
      {json{{"floors", json(std::vector<std::string>(17, "G"))}},
       "levels/x.json: /floors: too many rows (17, at most 16)"},
      {json{{"floors", {"G", std::string(65, 's')}}},
       "levels/x.json: /floors/1: row too long (65 characters, at most 64)"},
      {json{{"floors", {"G", std::string(60, 's') + "🌼🌼🌼🌼🌼"}}},
       "levels/x.json: /floors/1: row too long (65 characters, at most 64)"},
  };
  for (const Case& c : cases) {
    try {
      engine::LevelGrid::FromJson(c.level, "levels/x.json");
      // Reached only if nothing was thrown. The dump is cut to 60 characters because some of the
      // cases are long.
      ADD_FAILURE() << "accepted " << c.level.dump().substr(0, 60);
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Text that is not UTF-8 (a lone continuation byte, a cut sequence, an overlong '/',
  // a surrogate) cannot be split into characters.
  for (const std::string bad : {"G\x80G", "GG\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) {
    try {
      engine::LevelGrid::FromRows({"ok", bad}, "levels/x.json");
      ADD_FAILURE() << "accepted a row that is not UTF-8";
    } catch (const engine::InvalidOperationError& e) {
      // rfind from position 0 is a "starts with" test; the byte offset after it differs from row
      // to row. The good row in front makes the bad one index 1.
      EXPECT_EQ(std::string(e.what()).rfind("levels/x.json: /floors/1: not UTF-8 text at byte ", 0), 0u) << e.what();
    }
  }
}

TEST(LevelGridTest, LoadsThroughTheAssetCacheOnceAndReportsFilesItCannotRead) {
  // The process id keeps test runs at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("chomp-levels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  // A "//" key passes as a note, although other unknown fields are refused.
  std::ofstream(dir / "levels" / "meadow.json") << R"({"//": "a note", "floors": ["dd", "GG"]})";
  std::ofstream(dir / "levels" / "broken.json") << R"({"floors": ["GG",)";
  auto registry = std::make_shared<engine::Registry>();
  engine::EngineConfig config;
  config.assetRoot = dir.string();
  engine::Engine e(config, std::make_unique<engine::NullPlatform>(), registry);

  auto level = e.assets().Load<engine::LevelGrid>("levels/meadow.json");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Cell(0, 1), "G");
  // A second load of the path gives back the same asset.
  EXPECT_EQ(e.assets().Load<engine::LevelGrid>("levels/meadow.json"), level);
  EXPECT_THROW(
      {
        try {
          e.assets().Load<engine::LevelGrid>("levels/none.json");
        } catch (const engine::InvalidOperationError& err) {
          // Checks the text here, then throws again so that the enclosing EXPECT_THROW still sees
          // the type. Only the start is compared, because the folder named after it changes with
          // each run.
          EXPECT_EQ(std::string(err.what()).rfind("levels/none.json: cannot open file (not found in ", 0), 0u) << err.what();
          throw;
        }
      },
      engine::InvalidOperationError);
  try {
    e.assets().Load<engine::LevelGrid>("levels/broken.json");
    ADD_FAILURE() << "a cut file loaded";
  } catch (const engine::InvalidOperationError& err) {
    // The cut file exists and opens, so its error must speak of the JSON and not of a missing
    // file.
    EXPECT_EQ(std::string(err.what()).rfind("levels/broken.json: not valid JSON", 0), 0u) << err.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
