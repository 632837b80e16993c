/*
 * Fills a table of function pointers from a loaded bridge library and converts text between UTF-8
 * and the UTF-16 of its records. Load opens the library, binds every export, and hands back a
 * bridge that owns the library only if none is missing. The converters share one decoder and one
 * encoder per direction, so malformed input becomes U+FFFD and does not stop a conversion.
 */
#include "game/device/bridge/win_ble_bridge.h"

#include <cstring>

#include "game/device/bridge/shared_library.h"

namespace game {

namespace {

// Appends a missing name to the list and lets the caller go on, so one error can report every
// absent export.
template <typename F>
bool Bind(const SharedLibrary& lib, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(lib.Symbol(name));
  if (!fn) {
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return fn != nullptr;
}

// Decodes one code point from UTF-8 at `i`, advancing it; malformed input gives U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed: the next call decodes it afresh. For E2 41
    // this gives U+FFFD, then 'A'.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  // Smallest value that needs each number of extra bytes; anything lower is an overlong form. C0
  // 80 decodes to 0, below 0x80, and is refused, so it cannot smuggle in a NUL.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Writes one code point as UTF-16 at `out[n]` if it fits before `limit`; false when it does not.
bool PutUtf16(char16_t* out, std::size_t& n, std::size_t limit, char32_t cp) {
  if (cp < 0x10000) {
    if (n + 1 > limit) return false;
    out[n++] = static_cast<char16_t>(cp);
  } else {
    if (n + 2 > limit) return false;
    // A surrogate pair carries 20 bits, ten in each half. U+1F600 leaves 0xF600, giving D83D and
    // DE00.
    cp -= 0x10000;
    out[n++] = static_cast<char16_t>(0xD800 | (cp >> 10));
    out[n++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
  return true;
}

}  // namespace

std::unique_ptr<WinBleBridge> WinBleBridge::Load(const std::string& path, std::string& error) {
  auto lib = SharedLibrary::Open(path, error);
  if (!lib) return nullptr;
  WinBleBridgeFunctions f;
  std::string missing;
  Bind(*lib, "StartDeviceScan", f.StartDeviceScan, missing);
  Bind(*lib, "PollDevice", f.PollDevice, missing);
  Bind(*lib, "StopDeviceScan", f.StopDeviceScan, missing);
  Bind(*lib, "ScanServices", f.ScanServices, missing);
  Bind(*lib, "PollService", f.PollService, missing);
  Bind(*lib, "ScanCharacteristics", f.ScanCharacteristics, missing);
  Bind(*lib, "PollCharacteristic", f.PollCharacteristic, missing);
  Bind(*lib, "SubscribeCharacteristic", f.SubscribeCharacteristic, missing);
  Bind(*lib, "PollData", f.PollData, missing);
  Bind(*lib, "SendData", f.SendData, missing);
  Bind(*lib, "Quit", f.Quit, missing);
  // Returning here destroys lib and unloads the library, and the pointers bound so far go with it.
  if (!missing.empty()) {
    error = path + " is not a BLE bridge: it lacks " + missing;
    return nullptr;
  }
  auto bridge = std::make_unique<WinBleBridge>(f);
  bridge->path_ = path;
  // The bridge must own the library, because its function pointers lead into that library's code.
  bridge->library_ = std::move(lib);
  return bridge;
}

WinBleBridge::WinBleBridge(const WinBleBridgeFunctions& functions) : fns_(functions) {}
// Defined here, where SharedLibrary is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
WinBleBridge::~WinBleBridge() = default;

void* WinBleBridge::FindExtra(const char* name) const { return library_ ? library_->Symbol(name) : nullptr; }

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes, so this is enough: four bytes become at
  // most two units.
  out.reserve(utf8.size());
  char16_t units[2];
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 0;
    PutUtf16(units, n, 2, NextCodePoint(utf8, i));
    out.append(units, n);
  }
  return out;
}

std::string FromUtf16(const char16_t* text, std::size_t maxUnits) {
  std::string out;
  for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    char32_t cp = text[i];
    // The bound on i + 1 keeps a high surrogate in the last unit from reading past the array; it
    // falls through to U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

void CopyUtf16(char16_t* field, std::size_t units, std::u16string_view text) {
  if (units == 0) return;
  // One unit is kept for the NUL: a field of 100 takes at most 99 units of text.
  const std::size_t n = text.size() < units - 1 ? text.size() : units - 1;
  std::memcpy(field, text.data(), n * sizeof(char16_t));
  std::memset(field + n, 0, (units - n) * sizeof(char16_t));
}

void CopyUtf8ToUtf16(char16_t* field, std::size_t units, std::string_view utf8) {
  if (units == 0) return;
  std::size_t n = 0;
  // A surrogate pair that does not fit whole is left out, so the cut never leaves half a
  // character.
  for (std::size_t i = 0; i < utf8.size();)
    if (!PutUtf16(field, n, units - 1, NextCodePoint(utf8, i))) break;
  std::memset(field + n, 0, (units - n) * sizeof(char16_t));
}

}  // namespace game
