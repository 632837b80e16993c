#include <array>
#include <cstddef>
#include <string>

#include "engine/core/text.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// Indexed by Key; the texts are SDL's key names, so scripts and settings can use
// what SDL_GetKeyName prints.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "",  // Unknown
    "Space", "Tab", "Return", "Escape", "Backspace", "Up", "Down", "Left", "Right",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

}  // namespace

// Like SDL_GetKeyFromName, letter case does not matter ("space", "SPACE").
Key KeyFromName(std::string_view name) {
  if (name.empty()) return Key::Unknown;
  const std::string wanted = ToLowerAscii(name);
  for (std::size_t i = 1; i < kNames.size(); ++i)
    if (ToLowerAscii(kNames[i]) == wanted) return static_cast<Key>(i);
  return Key::Unknown;
}

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

}  // namespace engine
