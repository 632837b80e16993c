#pragma once
// The Quorvel device's GATT ids and command texts, written once: the connection's defaults,
// the tests' fixtures and the benchmarks use these. The virtual device and the fake
// bluetoothd keep their own copies on purpose: a peer that shared ours could not catch a
// wrong one.
#include <string>
#include <string_view>

namespace game::quorvel_ids {

// Ids as a phone or BlueZ reports them (lower case, no braces).
inline constexpr std::string_view kInfoService = "d973f2ed-b19e-11e2-9e96-0800200c9a66";
inline constexpr std::string_view kCommandCharacteristic = "d973f2f4-b19e-11e2-9e96-0800200c9a66";
inline constexpr std::string_view kDataService = "d973f2e5-b19e-11e2-9e96-0800200c9a66";
inline constexpr std::string_view kDataCharacteristic = "d973f2e6-b19e-11e2-9e96-0800200c9a66";

// The three commands, as hexadecimal text.
inline constexpr std::string_view kRealtimeModeHex = "01AAAABBCC10";
inline constexpr std::string_view kSetMotorPrefixHex = "02AABBCCCC";  // then one speed byte
inline constexpr std::string_view kForceDisconnectHex = "FFFFFFFFFFFF";

// An id in braces, as Windows writes it ("{d973f2ed-...}").
inline std::string Braced(std::string_view id) { return "{" + std::string(id) + "}"; }

}  // namespace game::quorvel_ids
