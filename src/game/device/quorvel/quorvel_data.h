#pragma once
// The Quorvel device's wire formats: the 20-byte sensor sample it notifies and the
// hexadecimal command texts the game writes to it.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace game {

// One decoded sensor sample, raw numbers exactly as the device sent them.
struct QuorvelData {
  std::uint16_t fsr1 = 0;
  std::uint16_t fsr2 = 0;
  std::uint16_t temp = 0;
  std::int16_t accelX = 0;
  std::int16_t accelY = 0;
  std::int16_t accelZ = 0;
  std::int16_t gyroX = 0;
  std::int16_t gyroY = 0;
  std::int16_t gyroZ = 0;
  friend bool operator==(const QuorvelData&, const QuorvelData&) = default;
};

// Receives each decoded sample; the reference is valid for the call only (copy to keep it).
using QuorvelDataHandler = std::function<void(const QuorvelData&)>;

namespace quorvel_wire {

inline constexpr std::int32_t kSampleLength = 20;
inline constexpr int kMinMotorSpeed = 0;
inline constexpr int kMaxMotorSpeed = 100;

// The 16-bit little-endian value whose low byte is at `index`, and the same 16 bits read as
// two's complement.
inline std::uint16_t ReadUInt16(const std::uint8_t* bytes, int index) {
  return static_cast<std::uint16_t>(bytes[index] + 256 * bytes[index + 1]);
}
inline std::int16_t ReadInt16(const std::uint8_t* bytes, int index) {
  return static_cast<std::int16_t>(ReadUInt16(bytes, index));
}

// Decodes a sample from 20 bytes (bytes 0 and 19 are not read). Inline: it runs once per
// notification.
inline QuorvelData DecodeSample20(const std::uint8_t* bytes) {
  QuorvelData d;
  if constexpr (std::endian::native == std::endian::little) {
    // The nine fields lie in the record as they do on the wire, from byte 1 on.
    static_assert(sizeof(QuorvelData) == 18 && std::is_trivially_copyable_v<QuorvelData>);
    std::memcpy(&d, bytes + 1, sizeof d);
    return d;
  }
  d.fsr1 = ReadUInt16(bytes, 1);
  d.fsr2 = ReadUInt16(bytes, 3);
  d.temp = ReadUInt16(bytes, 5);
  d.accelX = ReadInt16(bytes, 7);
  d.accelY = ReadInt16(bytes, 9);
  d.accelZ = ReadInt16(bytes, 11);
  d.gyroX = ReadInt16(bytes, 13);
  d.gyroY = ReadInt16(bytes, 15);
  d.gyroZ = ReadInt16(bytes, 17);
  return d;
}

// Decodes the first 20 bytes of `bytes`; `length` counts the valid bytes and must be 20
// (the buffer itself may be longer). Throws "Expected 20 bytes but found: <length>".
QuorvelData DecodeSample(const std::uint8_t* bytes, std::int32_t length);

// Writes a sample in the device's layout (bytes 0 and 19 are left as given).
void EncodeSample(const QuorvelData& sample, std::uint8_t* bytes20);

// A command text to bytes: dashes ignored, an odd count of digits gets a leading 0.
// Throws "Data cannot be empty" for the empty text, and a format error naming the
// pair for anything that is not two hexadecimal digits.
std::vector<std::uint8_t> HexToBytes(std::string_view hex);

// Bytes as upper-case hexadecimal, two digits each, no separator ("01AAAABBCC10").
std::string BytesToHex(const std::uint8_t* bytes, std::size_t count);

int ClampMotorSpeed(int speed);
// The clamped speed as two upper-case hexadecimal digits ("00", "0A", "64").
std::string MotorSpeedHex(int speed);

}  // namespace quorvel_wire
}  // namespace game
