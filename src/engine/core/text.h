#pragma once
// Small text helpers for ASCII protocol text (ids, hexadecimal digits); no locale involved.
#include <cstddef>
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

// Writes the shortest text that reads back as `v` ("0.8", "1e+30", "nan") into `out`, which
// holds at least 32 characters; returns its length. Independent of the locale.
std::size_t FormatShortest(float v, char* out, std::size_t size);

// Reads a whole text as a double in the classic notation ("0.25", "1e3"); false for anything
// else, trailing text included. Independent of the locale.
bool ParseDoubleText(std::string_view text, double& out);

}  // namespace engine
