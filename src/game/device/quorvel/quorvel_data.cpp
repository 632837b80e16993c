/*
 * Turns the device's bytes and command texts into values and back. DecodeSample checks the length
 * before the header's inline decoder reads the fields, and EncodeSample writes the same nine
 * fields at the same offsets, so a sample survives the round trip. The hexadecimal helpers serve
 * the command texts, and MotorSpeedHex clamps a speed before spelling it.
 */
#include "game/device/quorvel/quorvel_data.h"

#include <algorithm>

#include "engine/core/error.h"
#include "engine/core/text.h"

namespace game::quorvel_wire {
namespace {

// Low byte first, the inverse of ReadUInt16: 35000 is 0x88B8 and goes out as B8, 88.
void WriteUInt16(std::uint8_t* bytes, int index, std::uint16_t value) {
  bytes[index] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[index + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

QuorvelData DecodeSample(const std::uint8_t* bytes, std::int32_t length) {
  // DecodeSample20 has no bounds check of its own, so a shorter buffer must be stopped here.
  if (length != kSampleLength)
    throw engine::InvalidOperationError("Expected 20 bytes but found: " + std::to_string(length));
  return DecodeSample20(bytes);
}

void EncodeSample(const QuorvelData& s, std::uint8_t* bytes) {
  WriteUInt16(bytes, 1, s.fsr1);
  WriteUInt16(bytes, 3, s.fsr2);
  WriteUInt16(bytes, 5, s.temp);
  WriteUInt16(bytes, 7, static_cast<std::uint16_t>(s.accelX));
  WriteUInt16(bytes, 9, static_cast<std::uint16_t>(s.accelY));
  WriteUInt16(bytes, 11, static_cast<std::uint16_t>(s.accelZ));
  WriteUInt16(bytes, 13, static_cast<std::uint16_t>(s.gyroX));
  WriteUInt16(bytes, 15, static_cast<std::uint16_t>(s.gyroY));
  WriteUInt16(bytes, 17, static_cast<std::uint16_t>(s.gyroZ));
}

std::vector<std::uint8_t> HexToBytes(std::string_view hex) {
  if (hex.empty()) throw engine::InvalidOperationError("Data cannot be empty");
  std::string digits;
  digits.reserve(hex.size() + 1);
  for (char c : hex)
    if (c != '-') digits.push_back(c);
  // Counted after the dashes are gone, so "F-FF" becomes "0FFF" and gives the bytes 0F, FF.
  if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
  std::vector<std::uint8_t> out(digits.size() / 2);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const int hi = engine::HexDigit(digits[2 * k]);
    const int lo = engine::HexDigit(digits[2 * k + 1]);
    if (hi < 0 || lo < 0)
      throw engine::InvalidOperationError("Not a hexadecimal byte: \"" + digits.substr(2 * k, 2) + "\"");
    out[k] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string BytesToHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

int ClampMotorSpeed(int speed) { return std::clamp(speed, kMinMotorSpeed, kMaxMotorSpeed); }

std::string MotorSpeedHex(int speed) {
  // Clamping has to come before the narrowing: 300 cast straight to a byte would be 44, but
  // clamped it is 100, written "64".
  const std::uint8_t b = static_cast<std::uint8_t>(ClampMotorSpeed(speed));
  return BytesToHex(&b, 1);
}

}  // namespace game::quorvel_wire
