/*
 * Drives a simulated device that lives inside a loaded bridge library, through plain function
 * pointers looked up by name. Find() fills the pointers once and the other methods forward to
 * them, with a neutral answer such as 0, false or an empty list where an optional export is
 * absent. Commands come across as raw bytes and are classified again on this side.
 */
#include "game/device/virtual/virtual_device_control.h"

#include "game/device/virtual/virtual_bridge_api.h"
#include "game/device/bridge/win_ble_bridge.h"

namespace game {

// The casts carry no check, so the function types in virtual_bridge must match the library's
// exports exactly.
std::unique_ptr<BridgeDeviceControl> BridgeDeviceControl::Find(const WinBleBridge& bridge) {
  namespace vb = virtual_bridge;
  std::unique_ptr<BridgeDeviceControl> c(new BridgeDeviceControl);
  c->setForce_ = reinterpret_cast<vb::SetForceFn>(bridge.FindExtra(vb::kSetForce));
  c->motorSpeed_ = reinterpret_cast<vb::MotorSpeedFn>(bridge.FindExtra(vb::kMotorSpeed));
  c->connected_ = reinterpret_cast<vb::ConnectedFn>(bridge.FindExtra(vb::kConnected));
  c->samplesSent_ = reinterpret_cast<vb::SamplesSentFn>(bridge.FindExtra(vb::kSamplesSent));
  c->commandCount_ = reinterpret_cast<vb::CommandCountFn>(bridge.FindExtra(vb::kCommandCount));
  c->commandAt_ = reinterpret_cast<vb::CommandAtFn>(bridge.FindExtra(vb::kCommandAt));
  c->set_ = reinterpret_cast<vb::SetFn>(bridge.FindExtra(vb::kSet));
  c->loseLink_ = reinterpret_cast<vb::LoseLinkFn>(bridge.FindExtra(vb::kLoseLink));
  // Forces are what makes it the virtual device; the rest are read when present.
  if (!c->setForce_) return nullptr;
  return c;
}

// Needs no null check, because Find() hands out no object without this export.
void BridgeDeviceControl::SetForce(int fsr1, int fsr2) { setForce_(fsr1, fsr2); }
int BridgeDeviceControl::MotorSpeed() const { return motorSpeed_ ? motorSpeed_() : 0; }
bool BridgeDeviceControl::Connected() const { return connected_ && connected_() != 0; }
long BridgeDeviceControl::SamplesSent() const { return samplesSent_ ? static_cast<long>(samplesSent_()) : 0; }

bool BridgeDeviceControl::Set(std::string_view key, std::string_view value, std::string& error) {
  if (!set_) {
    error = "this bridge library takes no settings of the virtual device";
    return false;
  }
  // The views are copied into strings because the library takes null-terminated text, which a
  // string_view does not promise. Any answer other than 1 counts as a refusal.
  if (set_(std::string(key).c_str(), std::string(value).c_str()) == 1) return true;
  error = "the virtual device refused " + std::string(key) + "=" + std::string(value);
  return false;
}

bool BridgeDeviceControl::LoseLink() { return loseLink_ && loseLink_() == 1; }

// Reads the library's log entry by entry up to the count taken at the start. An entry with an
// unusable length is skipped, while a length of 0 is kept as an empty command.
std::vector<VirtualCommand> BridgeDeviceControl::Commands() const {
  std::vector<VirtualCommand> out;
  if (!commandCount_ || !commandAt_) return out;
  const std::int32_t n = commandCount_();
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t bytes[kMaxPayload];
    double time = 0;
    const std::int32_t length = commandAt_(i, bytes, static_cast<std::int32_t>(sizeof bytes), &time);
    // The library says how much it wrote; more than the buffer holds cannot be true.
    if (length < 0 || length > static_cast<std::int32_t>(sizeof bytes)) continue;
    out.push_back(VirtualCommand::Classify(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)), time));
  }
  return out;
}

}  // namespace game
