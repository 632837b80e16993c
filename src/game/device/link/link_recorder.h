#pragma once
// Receives what passes through the link: every notification the game is handed and every
// command it writes, with the device clock's time (BleBackends::Now). Installed on the
// link's back ends by --record-device (replay/device_recording.h writes the file).
#include <cstdint>
#include <span>
#include <string>

namespace game {

class LinkRecorder {
 public:
  virtual ~LinkRecorder() = default;
  // The link subscribed to a characteristic: the stream starts.
  virtual void StreamStarted(double now) = 0;
  virtual void Sample(double now, std::span<const std::uint8_t> bytes) = 0;
  // Ids as the game names them, not the platform's.
  virtual void Write(double now, const std::string& service, const std::string& characteristic,
                     std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace game
