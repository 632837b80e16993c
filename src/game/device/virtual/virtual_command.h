#pragma once
// A command the virtual device took from the game.
#include <cstdint>
#include <span>
#include <vector>

namespace game {

struct VirtualCommand {
  enum class Kind { RealtimeMode, MotorSpeed, ForceDisconnect, Other };
  Kind kind = Kind::Other;
  int motorSpeed = -1;  // MotorSpeed: the speed byte as sent
  double time = 0;      // the device's clock, seconds
  std::vector<std::uint8_t> bytes;

  // What the device makes of the bytes written to its command characteristic.
  static VirtualCommand Classify(std::span<const std::uint8_t> bytes, double time);
};

}  // namespace game
