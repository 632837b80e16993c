#pragma once
// A level's text map, loaded as an asset: {"floors": ["row", "row", ...]}.
//
// The first row is the lowest; each following row lies one cell higher. Rows may differ
// in length. Every character is one cell (a character outside ASCII too: rows are
// decoded from UTF-8, so "🌼" is one cell, never four).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AssetCache;

class LevelGrid {
 public:
  // A level is one screen: the view is 15 cells high and 27 wide in a 16:9 frame, so 16 rows
  // of 64 cells hold it with room for offsets and frames up to 4:1. Every cell of a map this
  // size may carry a decoration (each a scene object), which stays a few MB and milliseconds.
  static constexpr std::size_t kMaxRows = 16;
  static constexpr std::size_t kMaxRowLength = 64;

  // Throws InvalidOperationError naming the file and the JSON path of what is wrong.
  static std::shared_ptr<LevelGrid> Load(AssetCache& cache, const std::string& path);
  // From the level's JSON (`file` names it in errors).
  static LevelGrid FromJson(const nlohmann::json& level, const std::string& file);
  // From UTF-8 rows, lowest first (tests, generated levels); the same checks as a file.
  static LevelGrid FromRows(const std::vector<std::string>& floors, const std::string& file = "level");

  std::size_t RowCount() const { return rows_.size(); }
  // Cells in row y.
  std::size_t RowLength(std::size_t y) const { return rows_.at(y).starts.size(); }
  // The character at column x of row y, as UTF-8.
  std::string_view Cell(std::size_t x, std::size_t y) const;
  // Row y as written.
  const std::string& Row(std::size_t y) const { return rows_.at(y).text; }

 private:
  struct DecodedRow {
    std::string text;
    std::vector<std::uint32_t> starts;  // byte offset of each cell
  };
  std::vector<DecodedRow> rows_;
};

}  // namespace engine
