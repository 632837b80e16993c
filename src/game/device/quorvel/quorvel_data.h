#pragma once
// The Quorvel device's wire formats: the 20-byte sensor sample it notifies and the
// hexadecimal command texts the game writes to it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
