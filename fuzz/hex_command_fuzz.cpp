// Command texts (the device's settings, ending in Hex) to bytes and back: a text that is
// accepted gives bytes whose upper-case form reads back as the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/error.h"
#include "game/device/quorvel/quorvel_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace game::quorvel_wire;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = HexToBytes(text);
  } catch (const engine::InvalidOperationError&) {
    return 0;
  }
  const std::string hex = BytesToHex(bytes.data(), bytes.size());
  if (hex.size() != bytes.size() * 2) std::abort();
  if (!bytes.empty() && HexToBytes(hex) != bytes) std::abort();
  return 0;
}
