#pragma once
// Exports of the virtual device's bridge library beyond the bridge's own: the game's handle
// on the model inside it. The game looks each one up and does without those that are missing.
#include <cstdint>

namespace game::virtual_bridge {

// Moves the device's clock to `now` seconds (never back).
using AdvanceToFn = void (*)(double now);
inline constexpr const char* kAdvanceTo = "VirtualQuorvelAdvanceTo";
// Raw force levels, 0..65535, sent from now on.
using SetForceFn = void (*)(std::int32_t fsr1, std::int32_t fsr2);
inline constexpr const char* kSetForce = "VirtualQuorvelSetForce";
using MotorSpeedFn = std::int32_t (*)();
inline constexpr const char* kMotorSpeed = "VirtualQuorvelMotorSpeed";
using ConnectedFn = std::int32_t (*)();
inline constexpr const char* kConnected = "VirtualQuorvelConnected";
using SamplesSentFn = std::int64_t (*)();
inline constexpr const char* kSamplesSent = "VirtualQuorvelSamplesSent";
using CommandCountFn = std::int32_t (*)();
inline constexpr const char* kCommandCount = "VirtualQuorvelCommandCount";
// Commands kept (the latest VirtualQuorvel::kCommandLog). Copies command `index` (0 = the
// oldest kept) into `bytes`; returns its length, or -1 when
// there is no such command or it does not fit. `time` (may be null) gets when it arrived.
using CommandAtFn = std::int32_t (*)(std::int32_t index, std::uint8_t* bytes, std::int32_t capacity, double* time);
inline constexpr const char* kCommandAt = "VirtualQuorvelCommandAt";
// One setting by name from text (see VirtualQuorvel::Set); 1 when taken.
using SetFn = std::int32_t (*)(const char* key, const char* value);
inline constexpr const char* kSet = "VirtualQuorvelSet";
// A fresh device with the default settings and the clock at 0.
using ResetFn = void (*)();
inline constexpr const char* kReset = "VirtualQuorvelReset";
// A notification of any bytes (up to 64), delivered before the next sample; 1 when taken.
using InjectFn = std::int32_t (*)(const std::uint8_t* bytes, std::int32_t length);
inline constexpr const char* kInject = "VirtualQuorvelInject";

// The radio link is lost (VirtualQuorvel::LoseLink); 1 when something was connected.
using LoseLinkFn = std::int32_t (*)();
inline constexpr const char* kLoseLink = "VirtualQuorvelLoseLink";

}  // namespace game::virtual_bridge
