// The squeeze device's whole road over BlueZ: the link (BluetoothAdapter) and the connection
// (QuorvelAdapter) driving the BlueZ central against the fake bluetoothd.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <thread>

#include "app/device_choice.h"
#include "engine/core/log.h"
#include "engine/render/text.h"
#include "game/device/link/ble_backends.h"
#include "game/device/bluez/fake_bluez/fake_bluez.h"
#include "game/ui/device_indicator.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "support/game_fixture.h"

namespace {

using chomp_test::FakeBluez;
using game::BluetoothState;
using game::QuorvelState;
using ::testing::HasSubstr;

// BlueZ names the device by this address: the adapter ends up with it as deviceId, and the object
// path checked in the first test is the same address with underscores, dev_C0_FF_EE_00_00_01. The
// fake takes it as the key for DropLink and for the "devices" part of its State.
constexpr const char* kQuorvel = "C0:FF:EE:00:00:01";

// A test puts adapters and devices on the fake, builds the scene, connects and steps frames until
// a condition holds. It then checks both ends: what the player and the log were told, and what the
// fake recorded of calls and writes.
class BluezLinkTest : public ::testing::Test, public testing_support::GameFixture {
 protected:
  // The GameFixture base, and with it the engine, is built before the fake. That works because the
  // bus address is only needed from BuildScene on, and the fake's constructor has put it in the
  // environment by then.
  explicit BluezLinkTest(bool withBluetoothd = true) : fake(withBluetoothd) {
    // The sink captures this and appends to a member, so the destructor has to take it away again.
    engine::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  ~BluezLinkTest() override {
    // The engine belongs to a base class, which would be destroyed after the members here, the
    // fake among them. The explicit reset turns that order round, and lines logged while the
    // engine goes still find the log alive.
    eng.reset();  // the central leaves the bus before the bus goes
    engine::SetLogSink({});
  }

  // The device object of the game scene, over BlueZ, with the ids as BlueZ reports them.
  void BuildScene(const std::string& backend = "bluez",
                  const std::function<void(game::QuorvelAdapter&)>& setUp = nullptr) {
    app::InstallDeviceBackend(*eng, backend);
    auto& device = eng->scene().CreateObject("Device");
    adapter = &device.AddComponent<game::QuorvelAdapter>();
    // Runs before Begin and before the test steps a frame, so settings such as the reconnect waits
    // are in place when the connection starts.
    if (setUp) setUp(*adapter);
    detector = &device.AddComponent<game::QuorvelController>();
    // The connection's status as the player reads it.
    device.AddComponent<game::DeviceIndicator>();
    screenText = &device.AddComponent<engine::Text>();
    // The ids must be set before Begin too. The field called macAddressCharacteristicId takes the
    // command characteristic.
    adapter->infoServiceId = game::quorvel_ids::kInfoService;
    adapter->macAddressCharacteristicId = game::quorvel_ids::kCommandCharacteristic;
    adapter->dataServiceId = game::quorvel_ids::kDataService;
    adapter->dataTxCharacteristicId = game::quorvel_ids::kDataCharacteristic;
    Begin();
    // Subscribed before Connect, so that sample 0 is caught as well; the streaming test relies on
    // that.
    samples = adapter->SubscribeQuorvelData([this](const game::QuorvelData& d) { sequence.push_back(d.temp); });
  }

  // Frames of 1/60 s, about 4 ms of real time apart (bluetoothd runs on a real clock), until
  // `done` or the real time limit.
  bool StepUntil(const std::function<bool()>& done, double seconds = 8) {
    // The limit is real time, while each frame moves the game 1/60 s in about 4 ms. The game
    // therefore runs up to about four times faster: 8 s here can be some 30 s of its own waits.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      Step();
      // Checked after the frame and before the limit, so at least one frame runs, and a condition
      // met on the last frame still counts.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  void StepForRealSeconds(double seconds) {
    // The condition is never met, so this runs to the limit, and the false it returns means
    // nothing.
    StepUntil([] { return false; }, seconds);
  }

  // The decoys are added before the real device, so taking the first one found would fail. A
  // restarted fake has no devices, so the restart test calls this a second time.
  void AddDevices() {
    fake.AddAdapter({{"name", "hci0"}});
    fake.AddDevice("hci0", chomp_test::DecoyDevice("C0:FF:EE:00:00:02", "Quorvel"));  // not the whole name
    fake.AddDevice("hci0", chomp_test::DecoyDevice("C0:FF:EE:00:00:03", "Headphones"));
    fake.AddDevice("hci0", chomp_test::QuorvelDevice(kQuorvel, "my QUORVEL2 squeezer"));
  }

  void ConnectAndStream() {
    adapter->Connect();
    ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); }))
        << ToString(adapter->state) << ": " << adapter->GetErrorString();
  }

  // The values are hex strings in the order written, so back() is the latest command.
  std::vector<std::string> WrittenValues() {
    std::vector<std::string> out;
    for (const auto& w : fake.Writes()) out.push_back(w["value"]);
    return out;
  }
  // Matches a whole line; tests that know only the start of a line search the log themselves.
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  FakeBluez fake;
  game::QuorvelAdapter* adapter = nullptr;
  game::QuorvelController* detector = nullptr;
  engine::Text* screenText = nullptr;
  std::vector<std::uint16_t> sequence;  // the fake numbers its samples in the temperature field
  game::QuorvelAdapter::QuorvelDataList::Subscription samples;
  std::vector<std::string> log;
};

TEST_F(BluezLinkTest, FindsTheDeviceByNameAmongDecoysDiscoversItAndSwitchesItToRealTime) {
  AddDevices();
  BuildScene();
  ConnectAndStream();
  EXPECT_EQ(adapter->deviceId, kQuorvel);
  // The platform ids are BlueZ's UUID strings.
  EXPECT_EQ(*adapter->FindUuid(chomp_test::kQuorvelDataCharacteristic), chomp_test::kQuorvelDataCharacteristic);
  EXPECT_EQ(*adapter->FindUuid(chomp_test::kQuorvelInfoService), chomp_test::kQuorvelInfoService);

  // The first write after connecting is the command that switches the device to real time.
  const auto writes = fake.Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0]["value"], "01AAAABBCC10");
  EXPECT_EQ(writes[0]["characteristic"], chomp_test::kQuorvelCommandCharacteristic);
  // Compared as a whole object: the write carries the type and no other option. In BlueZ,
  // "command" is a write without response.
  EXPECT_EQ(writes[0]["options"], (nlohmann::json{{"type", "command"}}));
  // Only the wanted device was connected.
  for (const auto& call : fake.Calls()) {
    if (call["method"] == "Connect") {
      EXPECT_EQ(call["path"], "/org/bluez/hci0/dev_C0_FF_EE_00_00_01");
    }
  }
}

TEST_F(BluezLinkTest, SamplesStreamAt100PerSecondWithNoneLostAndMotorCommandsGoOutWithoutResponse) {
  AddDevices();
  BuildScene();
  ConnectAndStream();
  StepForRealSeconds(2.0);
  // At 100 samples a second, two seconds bring about 200; asking for 150 leaves room for a slow
  // machine.
  ASSERT_GE(sequence.size(), 150u);
  // The cast makes the expected number wrap as the 16-bit field does: after 65535 comes 0, where
  // plain int arithmetic would expect 65536.
  for (std::size_t i = 1; i < sequence.size(); ++i)
    ASSERT_EQ(sequence[i], static_cast<std::uint16_t>(sequence[i - 1] + 1)) << "a sample was lost after " << i;
  EXPECT_EQ(sequence.front(), 0);

  adapter->SetMotorSpeed(250);
  adapter->SetMotorSpeed(25);
  // Initialisation has already made one write, so the two motor commands make three.
  ASSERT_TRUE(StepUntil([&] { return fake.Writes().size() >= 3; }));
  const auto writes = fake.Writes();
  // The last two hex digits carry the speed: 250 goes out as 64, which is 100, so it was capped,
  // while 25 goes out as 19, which is 25 unchanged.
  EXPECT_EQ(writes[1]["value"], "02AABBCCCC64");
  EXPECT_EQ(writes[2]["value"], "02AABBCCCC19");
  for (const auto& w : writes) EXPECT_EQ(w["options"]["type"], "command");
}

TEST_F(BluezLinkTest, PausingSendsTheForcedDisconnectAndTakesTheLinkDown) {
  AddDevices();
  BuildScene();
  ConnectAndStream();
  eng->SetApplicationPaused(true);
  Step();
  EXPECT_EQ(adapter->state, BluetoothState::NotInitialized);
  EXPECT_EQ(adapter->quorvelState(), QuorvelState::NotInitialized);
  // The game's own state resets within one frame, but the fake drops the link in its own process,
  // so this end has to be polled.
  ASSERT_TRUE(StepUntil([&] { return !fake.State()["devices"][kQuorvel]["connected"].get<bool>(); }));
  // Being the last write shows that the command reached the device before the link went down.
  EXPECT_EQ(WrittenValues().back(), "FFFFFFFFFFFF");
  EXPECT_EQ(adapter->state, BluetoothState::NotInitialized);  // a disconnect asked for is no failure
  EXPECT_TRUE(adapter->GetErrorString().empty());
}

TEST_F(BluezLinkTest, LinkLossIsReportedAndTheDeviceIsReconnectedByItself) {
  AddDevices();
  BuildScene();
  ConnectAndStream();
  fake.DropLink(kQuorvel);
  ASSERT_TRUE(StepUntil([&] { return adapter->LinkLost(); }));
  EXPECT_EQ(adapter->GetErrorString(), "Lost the link to my QUORVEL2 squeezer");
  EXPECT_FALSE(adapter->IsQuorvelInitialized());
  EXPECT_TRUE(Logged("BlueZ: Lost the link to my QUORVEL2 squeezer"));
  EXPECT_TRUE(Logged("Lost the connection to the Quorvel device: Lost the link to my QUORVEL2 squeezer"));
  EXPECT_TRUE(Logged("Reconnecting in 1 s"));
  // One more frame lets the indicator put the new state on screen.
  Step();
  EXPECT_THAT(screenText->text, HasSubstr("Lost the squeeze device: trying again in 1 s"));

  // The device advertises again once the link is gone; no Connect is needed.
  sequence.clear();
  // The list was emptied after the loss, so a sample in it proves that data flows over the new
  // link, not merely that the state says so.
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized() && !sequence.empty(); }, 15))
      << ToString(adapter->state) << ": " << adapter->GetErrorString();
  Step();
  EXPECT_FALSE(adapter->LinkLost());
  EXPECT_TRUE(Logged("Reconnected to the Quorvel device"));
  // The real-time command has to be sent again on the new link.
  EXPECT_EQ(WrittenValues().back(), "01AAAABBCC10");
}

// bluetoothd crashes and is started again: while it is gone every attempt fails at once, with
// the backoff's waits between them, and once it is back (with the device) the connection is.
TEST_F(BluezLinkTest, BluetoothdKilledAndRestartedTheConnectionComesBackAfterTheBackoff) {
  AddDevices();
  // Short waits keep the test quick and bring the limit within reach: 0.25 doubles to 0.5, then to
  // 1, and stays there.
  BuildScene("bluez", [](game::QuorvelAdapter& a) {
    a.reconnectFirstSeconds = 0.25f;
    a.reconnectLimitSeconds = 1.0f;
  });
  ConnectAndStream();
  fake.Kill();
  ASSERT_TRUE(StepUntil([&] { return adapter->LinkLost(); }));
  EXPECT_FALSE(adapter->IsQuorvelInitialized());
  // Frames run about four times faster than the real clock here: some 6 s of the game's.
  ASSERT_TRUE(StepUntil([&] { return std::count(log.begin(), log.end(), "Reconnecting in 1 s") >= 2; }, 10));

  std::vector<std::string> waits, failures;
  for (const auto& line : log) {
    if (line.rfind("Reconnecting in ", 0) == 0) waits.push_back(line);
    if (line.rfind("Reconnecting failed: ", 0) == 0) failures.push_back(line);
  }
  // Guards the begin() + 4 below, which would run past the end of a shorter list.
  ASSERT_GE(waits.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(waits.begin(), waits.begin() + 4),
              ::testing::ElementsAre("Reconnecting in 0.25 s", "Reconnecting in 0.5 s", "Reconnecting in 1 s",
                                     "Reconnecting in 1 s"));
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures[0], "Reconnecting failed: The Bluetooth service is not running (bluetoothd)");
  // Stepping stopped on a frame that had just logged a wait, so no failure is left without its
  // own: four waits go with three failures.
  EXPECT_EQ(failures.size() + 1, waits.size()) << "one wait after the loss, one after each failed attempt";

  // No frame runs between the restart and AddDevices, so the game steps again only when the device
  // is there.
  fake.Restart();
  AddDevices();
  sequence.clear();
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized() && !sequence.empty(); }, 15))
      << ToString(adapter->state) << ": " << adapter->GetErrorString();
  Step();
  EXPECT_FALSE(adapter->LinkLost());
  EXPECT_TRUE(Logged("Reconnected to the Quorvel device"));
}

// One machine whose Bluetooth cannot be used. The adapters are the configs handed to the fake,
// none meaning no hardware; the error is the exact text expected, and it also decides which words
// the screen should show.
struct FailureCase {
  const char* name;
  std::vector<nlohmann::json> adapters;
  std::string error;
};

// Inherits the default of a running bluetoothd, so these failures come from the adapter and not
// from a missing service.
class BluezLinkFailureTest : public BluezLinkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BluezLinkFailureTest, InitialisationFailsWithAClearText) {
  for (const auto& a : GetParam().adapters) fake.AddAdapter(a);
  BuildScene();
  adapter->Connect();
  ASSERT_TRUE(StepUntil([&] { return adapter->quorvelState() == QuorvelState::Failed; }));
  EXPECT_EQ(adapter->GetErrorString(), GetParam().error);
  EXPECT_TRUE(Logged("Failed: " + GetParam().error));
  Step();
  // The player's words on screen, the reason in the log.
  const std::string words = GetParam().error.find("adapter found") != std::string::npos
                                ? "No Bluetooth on this device: Retry connect"
                                : "Bluetooth is off: switch it on, then Retry connect";
  // Only "No Bluetooth adapter found" contains "adapter found". The other two errors say "adapter
  // hci0", so off and blocked share the same words on screen, and the log alone tells them apart.
  EXPECT_EQ(screenText->text, words);
  EXPECT_TRUE(Logged("Squeeze device: " + GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Adapters, BluezLinkFailureTest,
                         ::testing::Values(FailureCase{"Absent", {}, "No Bluetooth adapter found"},
                                           FailureCase{"Off",
                                                       {{{"name", "hci0"}, {"powered", false}, {"powerState", "off"}}},
                                                       "Bluetooth is switched off (adapter hci0)"},
                                           FailureCase{"Blocked",
                                                       {{{"name", "hci0"},
                                                         {"powered", false},
                                                         {"powerState", "off-blocked"}}},
                                                       "Bluetooth is blocked (adapter hci0; airplane mode or rfkill)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply of bluetoothd that cannot be read does not leave the link initialising: the
// attempt fails, and the player reads why.
TEST_F(BluezLinkTest, AMalformedReplyFailsTheAttemptWithAReasonOnScreen) {
  AddDevices();
  // Set before Connect, so that the first question to BlueZ already gets the bad reply.
  fake.SetReplyMode("GetManagedObjects", "malformed");
  BuildScene();
  adapter->Connect();
  ASSERT_TRUE(StepUntil([&] { return adapter->quorvelState() == QuorvelState::Failed; }));
  EXPECT_THAT(adapter->GetErrorString(), HasSubstr("unreadable reply from bluetoothd"));
  Step();
  EXPECT_EQ(screenText->text, "Could not connect to the squeeze device: Retry connect");
  // Only the start of the line is compared, which leaves the detail after "unreadable reply" free
  // to change.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("Squeeze device: Cannot ask BlueZ for adapters: unreadable reply", 0) == 0;
  })) << "the reason, in the log";

  // The same adapter connects once replies are normal, so a failed attempt does not block the next
  // Connect.
  fake.SetReplyMode("GetManagedObjects", "normal");
  ConnectAndStream();
}

TEST_F(BluezLinkTest, ADeviceThatNeverAppearsLeavesTheLinkSearching) {
  fake.AddAdapter({{"name", "hci0"}});
  fake.AddDevice("hci0", chomp_test::DecoyDevice("C0:FF:EE:00:00:03", "Headphones"));
  BuildScene();
  adapter->Connect();
  // About 6 s of the game's time, in which the search must neither fail nor give up.
  StepForRealSeconds(1.5);
  EXPECT_EQ(adapter->state, BluetoothState::ScanningDevices);
  EXPECT_EQ(adapter->quorvelState(), QuorvelState::Initializing);
  // Seen from the fake's side: discovery is really running, not just reported by the link.
  EXPECT_TRUE(fake.State()["adapters"]["hci0"]["discovering"].get<bool>());
  EXPECT_TRUE(Logged("Scanning for device"));
  EXPECT_EQ(screenText->text, "Looking for the squeeze device");
}

// --- The default back end on Linux ---------------------------------------------------------------

struct DefaultCase {
  const char* name;
  bool withBluetoothd;
  bool withAdapter;
  std::string description;
};

// Stands apart from BluezLinkTest because the parameter decides whether bluetoothd runs, and no
// scene is needed: the choice is made when the back end is installed.
class BluezDefaultChoiceTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(BluezDefaultChoiceTest, BluezWhenAnAdapterIsPresentOtherwiseNoneWithTheReason) {
  // Declared before the game so that the bus address is set before the choice is made and the bus
  // outlives the engine.
  FakeBluez fake(GetParam().withBluetoothd);
  // The adapter is switched off and still counts: the choice rests on an adapter being present,
  // not on its power.
  if (GetParam().withAdapter) fake.AddAdapter({{"name", "hci0"}, {"powered", false}});
  testing_support::GameFixture game;
  engine::SetLogSink([](std::string_view) {});
  app::InstallDeviceBackend(*game.eng, "");
  EXPECT_EQ(game::BleBackends::Of(*game.eng).description(), GetParam().description);
  // Reset while the silent sink is still in place, so lines logged as the engine goes are
  // swallowed too.
  game.eng.reset();
  engine::SetLogSink({});
}

// The reasons after "none: " are the same texts the link gives as errors when a connection fails.
INSTANTIATE_TEST_SUITE_P(
    Machines, BluezDefaultChoiceTest,
    ::testing::Values(DefaultCase{"AdapterPresent", true, true, "bluez"},
                      DefaultCase{"NoAdapter", true, false, "none: No Bluetooth adapter found"},
                      DefaultCase{"NoBluetoothd", false, false,
                                  "none: The Bluetooth service is not running (bluetoothd)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
