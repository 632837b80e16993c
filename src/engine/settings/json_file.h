#pragma once
// Reading JSON data files (scenes, templates, scripts, command-line values) with the
// engine's errors: every problem names the file, and where it can, the JSON path.
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/error.h"

namespace engine {

// The text is not JSON at all (as opposed to JSON with a value we refuse).
class JsonSyntaxError : public InvalidOperationError {
 public:
  using InvalidOperationError::InvalidOperationError;
};

// Deeper than this, a data file is refused: everything that walks JSON recursively
// (copies, comparisons, the scene builder) stays far from the end of the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The most a JSON file of the game (level, scene, template, script, settings) may hold; the
// largest the game ships, its scene, is about 80 KB. A larger file is refused before it is parsed.
inline constexpr std::size_t kMaxJsonFileBytes = 4 * 1024 * 1024;

// Parses `in` as one JSON value. `file` and `pointer` (the JSON path of the value within
// its file, "" for a whole file) name it in errors. Throws JsonSyntaxError
// ("FILE: not valid JSON (...)") for broken text, and InvalidOperationError
// ("FILE: /json/path: ...") for a number beyond a double or nesting deeper than kMaxJsonDepth.
nlohmann::json ParseJson(std::istream& in, const std::string& file, const std::string& pointer = "");
nlohmann::json ParseJson(std::string_view text, const std::string& file, const std::string& pointer = "");

// Reads and parses a whole file of at most kMaxJsonFileBytes from `in`: a larger one throws
// InvalidOperationError ("FILE: larger than 4194304 bytes, the most a JSON file may hold").
nlohmann::json ParseJsonFile(std::istream& in, const std::string& file);

// The error for a JSON file larger than kMaxJsonFileBytes ("FILE: larger than ...").
std::string JsonFileTooLarge(const std::string& file);

// Opens and parses `fullPath` (ParseJsonFile); errors name it `shownPath` ("FILE: cannot open file").
nlohmann::json ReadJsonFile(const std::string& fullPath, const std::string& shownPath);

}  // namespace engine
