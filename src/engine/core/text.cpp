#include "engine/core/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine {

// Standard libraries without the floating-point forms of to_chars and from_chars (libc++ 13,
// which the browser build uses) get the C library's, in the classic locale those builds have.
#if defined(__cpp_lib_to_chars)

std::size_t FormatShortest(float v, char* out, std::size_t size) {
  const auto [end, ec] = std::to_chars(out, out + size, v);
  return ec == std::errc() ? static_cast<std::size_t>(end - out) : 0;
}

bool ParseDoubleText(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

#else

std::size_t FormatShortest(float v, char* out, std::size_t size) {
  if (size == 0) return 0;
  int n = 0;
  // The first precision that reads back as the same float is the shortest text.
  for (int precision = 1; precision <= 9; ++precision) {
    n = std::snprintf(out, size, "%.*g", precision, static_cast<double>(v));
    if (n < 0 || static_cast<std::size_t>(n) >= size) return 0;
    if (std::isnan(v) || std::strtof(out, nullptr) == v) break;
  }
  return static_cast<std::size_t>(n);
}

bool ParseDoubleText(std::string_view text, double& out) {
  // strtod accepts leading spaces, hexadecimal and "inf"; from_chars takes none of them.
  if (text.empty() || text.size() > 512) return false;
  const char first = text.front();
  if (!(first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;
  for (char c : text)
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return false;
  const std::string copy(text);
  char* end = nullptr;
  const double d = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  out = d;
  return true;
}

#endif

}  // namespace engine
