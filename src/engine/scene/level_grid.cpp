/*
 * Turns a level's rows of text into a grid that is read by character rather than by byte. Load
 * hands the parsed file to FromJson, which checks its shape and passes the rows to FromRows for
 * decoding. Each row is kept with the byte offsets at which its characters start, so Cell finds
 * one without scanning. Data that breaks a rule throws with the file and the place in it, and no
 * partial grid is returned.
 */
#include "engine/scene/level_grid.h"

#include <nlohmann/json.hpp>

#include "engine/core/error.h"
#include "engine/scene/asset_cache.h"
#include "engine/settings/json_file.h"

namespace engine {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& file, const std::string& pointer, const std::string& what) {
  throw InvalidOperationError(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + what);
}

// Byte offsets of the characters of `text`; an empty result and `bad` set when it is
// not UTF-8 (the byte offset of the first fault in `bad`).
std::vector<std::uint32_t> CharacterStarts(const std::string& text, std::size_t& bad) {
  std::vector<std::uint32_t> starts;
  bad = std::string::npos;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte tell the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3,
    // 0xF0 gives 4. A stray continuation byte such as 0x80 gives 0 and is refused.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    bool ok = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
    if (ok && length > 1) {
      // No overlong forms, no surrogates, nothing past U+10FFFF.
      std::uint32_t cp = lead & (0x7F >> length);
      // Each further byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 3 × 64 + 41 = 233,
      // which is U+00E9.
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      // The smallest code point that needs each length. 0xC0 0x80 decodes to 0, below the 0x80
      // that two bytes require, so it is refused.
      static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= least[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!ok) {
      bad = i;
      return {};
    }
    starts.push_back(static_cast<std::uint32_t>(i));
    i += length;
  }
  return starts;
}

}  // namespace

LevelGrid LevelGrid::FromJson(const json& level, const std::string& file) {
  if (!level.is_object()) Fail(file, "", "expected an object");
  // Searching from position 0 matches a prefix only, so a key like "//note" passes as a remark
  // while a misspelt field is reported.
  for (auto it = level.begin(); it != level.end(); ++it)
    if (it.key() != "floors" && it.key().rfind("//", 0) != 0)
      Fail(file, "/" + it.key(), "unknown field \"" + it.key() + "\"");
  auto floors = level.find("floors");
  if (floors == level.end()) Fail(file, "/floors", "missing: the rows of the map, lowest first");
  if (!floors->is_array()) Fail(file, "/floors", "expected an array of strings");
  // Tested before the rows are copied out of the JSON.
  if (floors->size() > kMaxRows)
    Fail(file, "/floors", "too many rows (" + std::to_string(floors->size()) + ", at most " + std::to_string(kMaxRows) + ")");
  std::vector<std::string> rows;
  rows.reserve(floors->size());
  for (std::size_t y = 0; y < floors->size(); ++y) {
    const json& row = (*floors)[y];
    if (!row.is_string()) Fail(file, "/floors/" + std::to_string(y), "expected a string");
    rows.push_back(row.get<std::string>());
  }
  return FromRows(rows, file);
}

LevelGrid LevelGrid::FromRows(const std::vector<std::string>& floors, const std::string& file) {
  if (floors.size() > kMaxRows)
    Fail(file, "/floors", "too many rows (" + std::to_string(floors.size()) + ", at most " + std::to_string(kMaxRows) + ")");
  LevelGrid grid;
  grid.rows_.reserve(floors.size());
  for (std::size_t y = 0; y < floors.size(); ++y) {
    const std::string pointer = "/floors/" + std::to_string(y);
    std::size_t bad = 0;
    std::vector<std::uint32_t> starts = CharacterStarts(floors[y], bad);
    // An empty row also yields no starts, so only `bad` tells a fault from a valid empty row.
    if (bad != std::string::npos) Fail(file, pointer, "not UTF-8 text at byte " + std::to_string(bad));
    if (starts.size() > kMaxRowLength)
      Fail(file, pointer, "row too long (" + std::to_string(starts.size()) + " characters, at most " +
                              std::to_string(kMaxRowLength) + ")");
    grid.rows_.push_back(DecodedRow{floors[y], std::move(starts)});
  }
  return grid;
}

std::string_view LevelGrid::Cell(std::size_t x, std::size_t y) const {
  const DecodedRow& row = rows_.at(y);
  const std::size_t begin = row.starts.at(x);
  // The last character has no next start and ends with the text. In "aéb" the starts are 0, 1, 3
  // and the size is 4, so x = 1 takes bytes 1 and 2, and x = 2 takes byte 3.
  const std::size_t end = x + 1 < row.starts.size() ? row.starts[x + 1] : row.text.size();
  return std::string_view(row.text).substr(begin, end - begin);
}

std::shared_ptr<LevelGrid> LevelGrid::Load(AssetCache& cache, const std::string& path) {
  // FromJson gets the asset path, not the full one, so its messages do not depend on where the
  // root lies.
  return std::make_shared<LevelGrid>(FromJson(ReadJsonFile(cache.FullPath(path), path), path));
}

}  // namespace engine
