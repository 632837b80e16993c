#pragma once
// Small text helpers for ASCII protocol text (ids, hexadecimal digits); no locale involved.
#include <string>
#include <string_view>

namespace engine {

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A copy with A-Z lowered; every other byte (UTF-8 included) as it was.
inline std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace engine
