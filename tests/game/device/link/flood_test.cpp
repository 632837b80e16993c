// A bridge that floods the link: device records without end during the scan, and
// notifications without end once subscribed. Each frame takes a bounded share, says so once,
// and the frame loop goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/link/drain_budget.h"
#include "game/device/quorvel/quorvel_ids.h"

namespace {

using game::BluetoothState;
using game::BridgeBackend;

// The flooding peer: plain functions, so its state is file-wide. Reset by the fixture.
namespace flood {
long decoysBeforeDevice = 0;  // device records with other names before the Quorvel
// Equals the number of records handed out, since each call of PollDevice gives one.
long devicePolls = 0;
long dataPolls = 0;
// 20 is the length the receiver accepts. Tests set another value before connecting to have each
// notification refused or dropped.
std::int16_t notificationSize = 20;
// Filled by the scan calls and emptied by the polls, so a new scan finds its entry again.
std::vector<std::u16string> services, characteristics;

void StartDeviceScan() {}
// Gives a record on each call and has no end of scan. With 330 decoys, calls 1 to 330 return
// "Headphones" and call 331 onwards the Quorvel.
std::int32_t PollDevice(game::DeviceRecord* r, std::int32_t) {
  *r = game::DeviceRecord{};
  const bool decoy = devicePolls++ < decoysBeforeDevice;
  game::CopyUtf8ToUtf16(r->id, decoy ? "decoy" : "quorvel");
  game::CopyUtf8ToUtf16(r->name, decoy ? "Headphones" : "Quorvel2");
  return 1;
}
void StopDeviceScan() {}
// Reports the id in braces, the form the bridge uses, while the link is asked for the plain id.
void ScanServices(const char16_t*) {
  services = {game::ToUtf16(game::quorvel_ids::Braced(game::quorvel_ids::kDataService))};
}
std::int32_t PollService(game::ServiceRecord* r, std::int32_t) {
  // 1 goes with a record and 2 with a list that is used up, which lets discovery finish. Here that
  // is one record, then 2.
  if (services.empty()) return 2;
  *r = game::ServiceRecord{};
  game::CopyUtf16(r->uuid, services.back());
  services.pop_back();
  return 1;
}
void ScanCharacteristics(const char16_t*, const char16_t*) {
  characteristics = {game::ToUtf16(game::quorvel_ids::Braced(game::quorvel_ids::kDataCharacteristic))};
}
std::int32_t PollCharacteristic(game::CharacteristicRecord* r, std::int32_t) {
  if (characteristics.empty()) return 2;
  *r = game::CharacteristicRecord{};
  game::CopyUtf16(r->uuid, characteristics.back());
  characteristics.pop_back();
  return 1;
}
std::int32_t SubscribeCharacteristic(const char16_t*, const char16_t*, const char16_t*, std::int32_t) { return 1; }
// Sets just the size: the receiver in this test looks at the length and not at the bytes. As the
// answer is 1 each time, a loop that polls until the source is dry would hang without a limit of
// its own.
std::int32_t PollData(game::DataRecord* r, std::int32_t) {
  ++dataPolls;
  r->size = notificationSize;
  return 1;  // never runs dry
}
std::int32_t SendData(const game::DataRecord*, std::int32_t) { return 1; }
void Quit() {}

// The order must follow the members of the struct. The two scan calls and Quit have the same
// signature, so swapping them would still compile.
game::WinBleBridgeFunctions Functions() {
  return {StartDeviceScan, PollDevice,       StopDeviceScan, ScanServices, PollService, ScanCharacteristics,
          PollCharacteristic, SubscribeCharacteristic, PollData, SendData, Quit};
}
}  // namespace flood

// Runs a real link over the real bridge back end, with just the library's functions replaced by
// the flooding ones.
class FloodingBridge : public ::testing::Test {
 protected:
  FloodingBridge() {
    // The test framework builds a new fixture for each test but the flood state is file-wide, so
    // it is put back here.
    flood::decoysBeforeDevice = 0;
    flood::devicePolls = 0;
    flood::dataPolls = 0;
    flood::notificationSize = 20;
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60.0;
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(),
                                           std::make_shared<engine::Registry>());
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view line) { logs.emplace_back(line); });
    // Counts the trace's error records apart from the engine's own count, so that tests can
    // compare the two.
    eng->traceSink = [this](const char* type, std::span<const engine::TraceField>) {
      if (std::string(type) == "error") ++errorRecords;
    };
    // Installed before the link runs, because the first lookup on an engine without a service puts
    // in the no-device one.
    auto backends = std::make_shared<game::BleBackends>(*eng);
    backends->Use(std::make_unique<BridgeBackend>(std::make_unique<game::WinBleBridge>(flood::Functions())));
    game::BleBackends::Install(*eng, backends);
    link = &eng->scene().CreateObject("Link").AddComponent<game::BluetoothAdapter>();
    eng->Frame(0);
  }
  // The sink writes to logs, which is destroyed before the engine. Clearing it here keeps a line
  // logged during the engine's teardown from reaching a dead vector.
  ~FloodingBridge() override {
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
  }

  // Waits at most 600 frames, 10 s of game time, so a link that hangs fails the test instead of
  // blocking it.
  bool Connect() {
    link->Initialize("Quorvel2", {{std::string(game::quorvel_ids::kDataService),
                                   {std::string(game::quorvel_ids::kDataCharacteristic)}}});
    for (int i = 0; i < 600 && link->IsInitializing(); ++i) eng->Frame(0);
    return link->IsInitialized();
  }
  void Subscribe() {
    link->SubscribeToCharacteristic(std::string(game::quorvel_ids::kDataService),
                                    std::string(game::quorvel_ids::kDataCharacteristic),
                                    [this](const std::uint8_t*, std::int32_t length) {
                                      // Counted before the length check, so refused notifications
                                      // count too. A count of zero therefore means that the
                                      // handler was not called at all.
                                      ++received;
                                      if (length != 20)
                                        throw engine::InvalidOperationError("Expected 20 bytes of data but received " +
                                                                            std::to_string(length));
                                    });
  }
  // Matches part of a line, because some reports begin with a count that the tests don't fix.
  int LogsContaining(const std::string& text) const {
    return static_cast<int>(
        std::count_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  std::unique_ptr<engine::Engine> eng;
  game::BluetoothAdapter* link = nullptr;
  std::vector<std::string> logs;
  long received = 0;
  int errorRecords = 0;
};

TEST_F(FloodingBridge, TheDeviceScanTakesABoundedShareEachFrameAndStillFindsTheDevice) {
  // 5 * 64 + 10 = 330 decoys. Five full frames read 320 of them, and the sixth reads the last 10
  // and then the Quorvel, well inside its share.
  flood::decoysBeforeDevice = 5 * BridgeBackend::kDevicesPerFrame + 10;
  link->Initialize("Quorvel2", {});
  for (int frame = 1; frame <= 5; ++frame) {
    eng->Frame(0);
    EXPECT_EQ(flood::devicePolls, frame * BridgeBackend::kDevicesPerFrame);
    EXPECT_EQ(link->state, BluetoothState::ScanningDevices);
  }
  eng->Frame(0);
  EXPECT_EQ(link->state, BluetoothState::ScanningServicesAndCharacteristics);
  EXPECT_EQ(link->deviceId, "quorvel");
  // Five frames in a row hit the limit, but they are one flood and give one line.
  EXPECT_EQ(LogsContaining("Bridge device scan: the limit of 64 in one frame was reached"), 1);
}

TEST_F(FloodingBridge, NotificationsWithoutEndAreTakenAtMostABudgetAFrameWithOneLogLine) {
  ASSERT_TRUE(Connect());
  Subscribe();
  // A baseline, so that just the ten frames below are measured: 10 * 512 = 5120 notifications.
  const long before = received;
  for (int i = 0; i < 10; ++i) eng->Frame(0);
  EXPECT_EQ(received - before, 10 * BridgeBackend::kNotificationsPerFrame);
  EXPECT_EQ(LogsContaining("Bridge notifications: the limit of 512 in one frame was reached"), 1);
  // Reaching the limit is logged but is not an error.
  EXPECT_EQ(eng->ErrorCount(), 0);
}

TEST_F(FloodingBridge, AFloodOfRefusedNotificationsIsReportedOnceAndThenCountedOnceASecond) {
  flood::notificationSize = 19;
  ASSERT_TRUE(Connect());
  Subscribe();
  for (int i = 0; i < 30; ++i) eng->Frame(0);  // half a second
  // The first refusal is reported at once. The others of this half second are held back and
  // counted.
  EXPECT_EQ(eng->ErrorCount(), 1);
  EXPECT_EQ(LogsContaining("Expected 20 bytes of data but received 19"), 1);
  for (int i = 0; i < 150; ++i) eng->Frame(0);  // two and a half seconds more
  // After 180 frames, 3 s in all, two counts have followed the first report, which makes three
  // errors for tens of thousands of refusals.
  EXPECT_EQ(eng->ErrorCount(), 3);
  EXPECT_EQ(errorRecords, eng->ErrorCount());  // the trace says what the log says
  EXPECT_EQ(LogsContaining("more notifications since the last report; the last: Expected 20 bytes of data but "
                           "received 19"),
            2);
}

// Sizes no notification can have never reach the receiver, and are reported as refused
// ones are: once, then a count at most once a second.
class ImpossibleSize : public FloodingBridge, public ::testing::WithParamInterface<std::int16_t> {};

// Differs from the 19-byte case in where the notification stops: that one reaches the handler,
// which throws, while these are dropped before it. The reporting rhythm is the same.
TEST_P(ImpossibleSize, IsReportedOnceAndThenCountedOnceASecond) {
  flood::notificationSize = GetParam();
  ASSERT_TRUE(Connect());
  Subscribe();
  const std::string line = "Dropped a notification of impossible size: " + std::to_string(GetParam());
  for (int i = 0; i < 30; ++i) eng->Frame(0);  // half a second
  EXPECT_EQ(eng->ErrorCount(), 1);
  EXPECT_EQ(LogsContaining(line), 1);
  for (int i = 0; i < 150; ++i) eng->Frame(0);  // two and a half seconds more
  EXPECT_EQ(eng->ErrorCount(), 3);
  EXPECT_EQ(errorRecords, eng->ErrorCount());
  EXPECT_EQ(LogsContaining("more notifications since the last report; the last: " + line), 2);
  EXPECT_EQ(received, 0) << "nothing of impossible size is handed over";
}

// The largest value the 16-bit size can hold, and a negative one.
INSTANTIATE_TEST_SUITE_P(TooLongAndNegative, ImpossibleSize, ::testing::Values(std::int16_t{32767}, std::int16_t{-1}));

// Drives the budget by hand, without an engine or a link, to pin down when a flood counts as over.
TEST(DrainBudget, SaysOncePerFloodAndAgainAfterADrainThatRanDry) {
  std::vector<std::string> logs;
  engine::SetLogToStderr(false);
  engine::SetLogSink([&](std::string_view line) { logs.emplace_back(line); });
  game::DrainBudget budget(3, "Test source");
  // Items waiting at each frame, and how many a frame may take.
  struct Frame {
    // The last field is a running total over the frames, not the lines of one frame.
    int waiting;
    int taken;
    std::size_t linesSoFar;
  };
  // Traced with a limit of 3: 2 waiting stays below it; 5 reaches it and logs; 9 goes on with the
  // same flood in silence; 1 runs dry and ends the flood; 4 reaches it again and logs a second
  // line.
  const Frame frames[] = {{2, 2, 0}, {5, 3, 1}, {9, 3, 1}, {1, 1, 1}, {4, 3, 2}};
  for (const Frame& f : frames) {
    budget.Begin();
    int taken = 0;
    // Take is asked just while an item waits. With 5 waiting, the fourth call is refused and 2
    // items stay behind.
    for (int left = f.waiting; left > 0 && budget.Take(); --left) ++taken;
    // A drain that took all and found the source dry asks once more, as a poll loop does.
    if (taken == f.waiting && taken < 3) budget.Take();
    EXPECT_EQ(taken, f.taken);
    EXPECT_EQ(logs.size(), f.linesSoFar);
  }
  EXPECT_EQ(logs.front(), "Test source: the limit of 3 in one frame was reached; the rest waits for the next frame");
  // The sink refers to the local vector, so it must go before the vector does.
  engine::SetLogSink({});
  engine::SetLogToStderr(true);
}

}  // namespace
