#pragma once
// Paths are UTF-8 text throughout the game, as SDL gives them. std::filesystem reads a plain
// string in the system's narrow encoding, which on Windows is not UTF-8 (a folder named "Zoë"
// would become another name), so every path goes through these two on its way in and out.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

inline std::filesystem::path FilePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// With '/' between the parts on every system, as asset names are written.
inline std::string GenericPathText(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace engine
