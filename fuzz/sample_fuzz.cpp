// Notifications of any length from 0 to 40 bytes through the connection's data handler: the
// length check, the sample decode and the squeeze detector behind it, with the jumps it makes.
// An input is a run of notifications: one byte whose value modulo 41 is the length, then
// that many bytes (fewer at the end of the input).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/error.h"
#include "game/device/device_fixture.h"

namespace {

device_testing::DeviceFixture& Fixture() {
  static std::unique_ptr<device_testing::DeviceFixture> f = [] {
    auto made = std::make_unique<device_testing::DeviceFixture>("none");
    made->Begin();
    made->state->SetJumpEnabled(true);
    return made;
  }();
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  device_testing::DeviceFixture& f = Fixture();
  f.detector->Initialize();
  f.records.clear();
  f.log.clear();
  std::size_t at = 0;
  int sent = 0;
  while (at < size) {
    const std::int32_t length = data[at++] % 41;
    // The link hands over a buffer at least as long as the notification; the rest is zero.
    std::array<std::uint8_t, 40> buffer{};
    const std::size_t have = std::min<std::size_t>(static_cast<std::size_t>(length), size - at);
    std::copy_n(data + at, have, buffer.begin());
    at += have;
    try {
      f.adapter->OnDataReceived(buffer.data(), length);
    } catch (const engine::InvalidOperationError&) {
      // A refused length is the handler's answer, not a fault.
    }
    if (++sent % 8 == 0) f.Step();
  }
  f.Step();
  return 0;
}
