#include "game/device/quorvel/quorvel_adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "engine/platform/null_platform.h"
#include "engine/render/text.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/virtual/virtual_bridge_api.h"
#include "game/ui/device_indicator.h"

#include "game/device/device_fixture.h"

namespace {

using device_testing::DeviceFixture;
using game::BluetoothState;
using game::QuorvelState;
using testing::ElementsAre;

std::array<std::uint8_t, 512> SampleBytes(int fsr1, int fsr2) {
  std::array<std::uint8_t, 512> b{};
  game::QuorvelData d;
  d.fsr1 = static_cast<std::uint16_t>(fsr1);
  d.fsr2 = static_cast<std::uint16_t>(fsr2);
  game::quorvel_wire::EncodeSample(d, b.data());
  return b;
}

// Lines of `log` that are among `wanted`, in order.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> wanted) {
  std::vector<std::string> out;
  for (const std::string& l : log)
    for (const char* w : wanted)
      if (l == w) out.push_back(l);
  return out;
}

class QuorvelAdapterFlow : public testing::TestWithParam<std::string> {};

TEST_P(QuorvelAdapterFlow, ConnectOnStartConnectsSubscribesAndSwitchesToRealTime) {
  DeviceFixture f(GetParam());
  f.adapter->connectOnStart = true;
  f.Begin();
  EXPECT_EQ(f.LogCount("Trying to initialize"), 1);
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Initializing);
  EXPECT_FALSE(f.adapter->connectOnStart);

  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
  EXPECT_THAT(Only(f.log, {"Trying to initialize", "Initialized, subscribing", "Subscribing to data",
                           "Setting to real-time mode", "Failed to initialized"}),
              ElementsAre("Trying to initialize", "Initialized, subscribing", "Subscribing to data",
                          "Setting to real-time mode"));
  EXPECT_THAT(f.DeviceStates("connection"), ElementsAre("Initializing", "WaitingForData", "Initialized"));
  ASSERT_FALSE(f.DeviceStates("link").empty());
  EXPECT_EQ(f.DeviceStates("link").back(), "Initialized");

  // The real-time command goes to the command characteristic a second after subscribing.
  const auto writes = f.Of("ble.write");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Get("bytes"), "01AAAABBCC10");
  EXPECT_EQ(writes[0].Get("service"), f.adapter->infoServiceId);
  EXPECT_EQ(writes[0].Get("characteristic"), f.adapter->macAddressCharacteristicId);
  long subscribedAt = -1;
  for (const auto& r : f.records)
    if (r.type == "device" && r.Get("state") == "WaitingForData") subscribedAt = r.frame;
  EXPECT_GE(writes[0].frame - subscribedAt, 64) << "1 s of 1/64 s frames";
  ASSERT_FALSE(f.device().Commands().empty());
  EXPECT_EQ(f.device().Commands()[0].kind, game::VirtualCommand::Kind::RealtimeMode);
}

TEST_P(QuorvelAdapterFlow, PausingWhileConnectedForcesADisconnectAndResumingReconnectsByItself) {
  DeviceFixture f(GetParam());
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.records.clear();
  f.sleeps.clear();

  f.eng->SetApplicationPaused(true);
  EXPECT_THAT(f.BytesWritten(), ElementsAre("FFFFFFFFFFFF"));
  ASSERT_FALSE(f.sleeps.empty());
  EXPECT_DOUBLE_EQ(f.sleeps[0], 1.0);  // the central's disconnect wait may follow it
  if (GetParam() == device_testing::BridgeBackend()) {
    EXPECT_DOUBLE_EQ(f.TotalSlept(), 1.0);
  }
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
  EXPECT_EQ(f.adapter->state, BluetoothState::NotInitialized);
  EXPECT_FALSE(f.adapter->IsQuorvelInitialized());
  EXPECT_EQ(f.device().Commands().back().kind, game::VirtualCommand::Kind::ForceDisconnect);

  f.eng->SetApplicationPaused(false);
  f.Step();
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Initializing) << "at once, with no Connect";
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
  EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
  EXPECT_TRUE(f.device().Connected());
  EXPECT_FALSE(f.adapter->LinkLost()) << "a disconnect on the way to the background is no loss";
}

// Nothing asked for, or an attempt that failed (the player retries that one): the return
// from the background connects nothing.
TEST_P(QuorvelAdapterFlow, ResumingConnectsNothingNeverAskedForNorAFailedAttempt) {
  for (bool failedAttempt : {false, true}) {
    SCOPED_TRACE(failedAttempt ? "failed attempt" : "never asked");
    DeviceFixture f(GetParam());
    if (failedAttempt) f.adapter->dataServiceId = "00000000-0000-0000-0000-000000000000";
    f.Begin();
    if (failedAttempt) {
      f.adapter->Connect();
      ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::Failed; }));
    }
    const int attempts = f.LogCount("Trying to initialize");
    f.eng->SetApplicationPaused(true);
    f.eng->SetApplicationPaused(false);
    f.Step(200);
    EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
    EXPECT_EQ(f.LogCount("Trying to initialize"), attempts);
  }
}

// Where nothing may block (a browser page), the device's second after the disconnect command
// and the wait for the central's report pass across frames; a Connect meanwhile waits for them.
TEST_P(QuorvelAdapterFlow, WhereNothingMayBlockAPauseDisconnectsAcrossFramesAndAConnectWaitsForIt) {
  DeviceFixture f(GetParam());
  static_cast<engine::NullPlatform&>(f.eng->platform()).canBlock = false;
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.records.clear();
  f.sleeps.clear();

  f.eng->SetApplicationPaused(true);
  f.eng->SetApplicationPaused(false);
  EXPECT_THAT(f.BytesWritten(), ElementsAre("FFFFFFFFFFFF"));
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
  EXPECT_EQ(f.adapter->state, BluetoothState::Initialized);
  f.adapter->Connect();
  f.Step(60);  // just short of the second
  EXPECT_EQ(f.adapter->state, BluetoothState::Initialized);
  EXPECT_EQ(f.LogCount("Trying to initialize"), 1);

  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
  EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
  EXPECT_TRUE(f.sleeps.empty());
  // The link went down whole before the new attempt began.
  const std::vector<std::string> states = f.DeviceStates("link");
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0], "CleaningUp");
  EXPECT_EQ(states[1], "NotInitialized");
  EXPECT_EQ(states.back(), "Initialized");
}

TEST_P(QuorvelAdapterFlow, AFailedAttemptIsRetriedOnlyWhenAskedAgain) {
  DeviceFixture f(GetParam());
  f.adapter->dataServiceId = "00000000-0000-0000-0000-000000000000";
  f.Begin();
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::Failed; }));
  EXPECT_EQ(f.LogCount("Failed to initialized"), 1);
  EXPECT_FALSE(f.adapter->GetErrorString().empty());
  f.Step(30);
  EXPECT_EQ(f.LogCount("Trying to initialize"), 1);

  f.adapter->Connect();
  f.Step();
  EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Initializing);
}

// A device that takes the real-time command but never streams: the connection does not wait
// for data for good, but fails after its time with a reason on screen, and frees the link.
TEST_P(QuorvelAdapterFlow, ADeviceThatNeverStreamsFailsAfterTheWaitWithAReasonOnScreen) {
  const bool bridge = GetParam() == device_testing::BridgeBackend();
  DeviceFixture f(bridge ? GetParam() : GetParam() + ",streams=off");
  game::virtual_bridge::SetFn setOnBridge = nullptr;
  if (bridge) {
    auto& backend = dynamic_cast<game::BridgeBackend&>(game::BleBackends::Of(*f.eng).backend());
    setOnBridge = reinterpret_cast<game::virtual_bridge::SetFn>(backend.bridge().FindExtra(game::virtual_bridge::kSet));
    ASSERT_TRUE(setOnBridge);
    ASSERT_EQ(setOnBridge("streams", "off"), 1);
  }
  // The library's device lives on in the process: put it back for the tests after this one.
  struct Restore {
    game::virtual_bridge::SetFn set;
    ~Restore() {
      if (set) set("streams", "on");
    }
  } restore{setOnBridge};
  f.deviceObject->AddComponent<game::DeviceIndicator>();
  auto& screen = f.deviceObject->AddComponent<engine::Text>();
  f.Begin();
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::WaitingForData; }));
  f.Step(64 * 5 - 1);  // just short of 5 s
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::WaitingForData);
  EXPECT_EQ(f.LogCount("Setting to real-time mode"), 1);
  f.Step();
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Failed);
  EXPECT_EQ(f.adapter->FailureReason(), "No data from the device within 5 s");
  EXPECT_EQ(f.LogCount("Failed: No data from the device within 5 s"), 1);
  EXPECT_EQ(f.adapter->state, BluetoothState::NotInitialized);
  f.Step();
  // On screen in the player's words; the reason itself in the log.
  EXPECT_EQ(screen.text, "The squeeze device sends nothing: Retry connect");
  EXPECT_EQ(f.LogCount("Squeeze device: No data from the device within 5 s"), 1);

  // The link is free: a new Connect starts a new attempt.
  f.adapter->Connect();
  f.Step();
  EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Initializing);
  EXPECT_EQ(f.adapter->FailureReason(), "");
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, QuorvelAdapterFlow,
                         testing::Values(device_testing::CentralBackend(), device_testing::BridgeBackend()),
                         [](const auto& info) { return info.index == 0 ? std::string("Central") : std::string("Bridge"); });

TEST(QuorvelAdapter, NothingConnectsUntilConnectIsCalledAndConnectIsIgnoredWhileConnecting) {
  DeviceFixture f;
  f.Begin();
  f.Step(60);
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
  EXPECT_EQ(f.adapter->state, BluetoothState::NotInitialized);
  EXPECT_EQ(f.LogCount("Trying to initialize"), 0);

  f.adapter->Connect();
  EXPECT_TRUE(f.adapter->connectOnStart);
  f.Step();
  EXPECT_EQ(f.LogCount("Trying to initialize"), 1);
  ASSERT_TRUE(f.adapter->IsInitializing());
  f.adapter->Connect();
  EXPECT_FALSE(f.adapter->connectOnStart);

  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
  f.adapter->Connect();
  EXPECT_FALSE(f.adapter->connectOnStart);
}

TEST(QuorvelAdapter, NotificationsAreCheckedForLengthAndTheFirstGoodOneCompletesTheConnection) {
  DeviceFixture f;
  f.Begin();
  f.adapter->Connect();
  // The device streams only after the real-time command, a second after subscribing.
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::WaitingForData; }));

  std::vector<std::pair<game::QuorvelData, QuorvelState>> seen;
  auto sub = f.adapter->SubscribeQuorvelData(
      [&](const game::QuorvelData& d) { seen.emplace_back(d, f.adapter->quorvelState()); });

  const auto bytes = SampleBytes(4660, 65535);
  for (int length : {19, 21}) {
    SCOPED_TRACE(length);
    EXPECT_THAT([&] { f.adapter->OnDataReceived(bytes.data(), length); },
                testing::ThrowsMessage<engine::InvalidOperationError>(
                    testing::StrEq("Expected 20 bytes of data but received " + std::to_string(length))));
    EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::WaitingForData);
  }
  EXPECT_TRUE(seen.empty());

  f.adapter->OnDataReceived(bytes.data(), 20);  // from a 512-byte buffer, as the bridge hands it over
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first.fsr1, 4660);
  EXPECT_EQ(seen[0].first.fsr2, 65535);
  EXPECT_EQ(seen[0].second, QuorvelState::Initialized);
  EXPECT_THAT(f.DeviceStates("connection"), ElementsAre("Initializing", "WaitingForData", "Initialized"));

  f.adapter->OnDataReceived(bytes.data(), 20);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(f.DeviceStates("connection").size(), 3u);
}

TEST(QuorvelAdapter, MotorSpeedGoesOutOnlyOnceTheLinkIsUpAndIsClamped) {
  DeviceFixture f;
  std::vector<int> heard;
  auto sub = f.adapter->SubscribeMotorSpeed([&](int s) { heard.push_back(s); });
  f.Begin();
  f.adapter->SetMotorSpeed(50);
  EXPECT_TRUE(f.BytesWritten().empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(f.LogCount("Setting speed to: 50"), 0);

  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::WaitingForData; }));
  struct Case {
    int speed;
    int sent;
    const char* bytes;
  };
  for (const Case& c : {Case{250, 100, "02AABBCCCC64"}, Case{-5, 0, "02AABBCCCC00"}, Case{10, 10, "02AABBCCCC0A"}}) {
    SCOPED_TRACE(c.speed);
    f.records.clear();
    f.adapter->SetMotorSpeed(c.speed);
    EXPECT_EQ(f.LogCount("Setting speed to: " + std::to_string(c.sent)), 1);
    EXPECT_THAT(f.BytesWritten(), ElementsAre(c.bytes));
    ASSERT_EQ(f.Of("motor").size(), 1u);
    EXPECT_EQ(f.Of("motor")[0].Get("speed"), std::to_string(c.sent));
    EXPECT_EQ(heard.back(), c.sent);
    f.Step();
    EXPECT_EQ(f.device().MotorSpeed(), c.sent);
  }
}

TEST(QuorvelAdapter, PausingWhileNotConnectedWritesNothingAndDoesNotWait) {
  DeviceFixture f;
  f.Begin();
  f.eng->SetApplicationPaused(true);
  EXPECT_TRUE(f.BytesWritten().empty());
  EXPECT_TRUE(f.sleeps.empty());
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
  EXPECT_EQ(f.adapter->state, BluetoothState::NotInitialized);
}

TEST(QuorvelAdapter, QuittingForcesADisconnect) {
  DeviceFixture f(device_testing::BridgeBackend());
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.eng->Quit();
  f.Step();
  EXPECT_EQ(f.BytesWritten().back(), "FFFFFFFFFFFF");
  EXPECT_EQ(f.TotalSlept(), 1.0);
}

// A pause ends the connection attempt under way, in the scan or in discovery, and the return
// from the background starts a fresh one that the old one does not disturb (it would mark the
// link initialized early and clear its map); a Connect pressed as well adds no second attempt.
TEST_P(QuorvelAdapterFlow, APauseDuringTheScanEndsThatAttemptAndTheReturnStartsAFreshOne) {
  for (BluetoothState phase : {BluetoothState::ScanningDevices, BluetoothState::ScanningServicesAndCharacteristics}) {
    SCOPED_TRACE(ToString(phase));
    DeviceFixture f(GetParam());
    f.Begin();
    f.adapter->Connect();
    ASSERT_TRUE(f.StepUntil([&] { return f.adapter->state == phase; }));
    f.Step();
    f.eng->SetApplicationPaused(true);
    f.eng->SetApplicationPaused(false);
    EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::NotInitialized);
    EXPECT_EQ(f.adapter->state, BluetoothState::NotInitialized);
    f.adapter->Connect();
    ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }))
        << ToString(f.adapter->state) << ": " << f.adapter->GetErrorString();
    EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
    EXPECT_EQ(f.adapter->uuidMap.size(), 4u);
    f.Step(64 * 4);
    EXPECT_TRUE(f.adapter->IsQuorvelInitialized());
    f.adapter->SetMotorSpeed(40);  // would throw with the map cleared under it
    EXPECT_EQ(f.BytesWritten().back(), "02AABBCCCC28");
    EXPECT_EQ(f.LogCount("Setting to real-time mode"), 1);
  }
}

// A pause during the data-stream task's second ends that connection: the real-time command
// is not written to a device that was just told to disconnect.
TEST_P(QuorvelAdapterFlow, APauseDuringTheSubscribingSecondSendsNoRealtimeCommand) {
  DeviceFixture f(GetParam());
  f.Begin();
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::WaitingForData; }));
  f.Step(10);
  f.eng->SetApplicationPaused(true);
  f.Step(64 * 2);
  EXPECT_THAT(f.BytesWritten(), ElementsAre("FFFFFFFFFFFF"));
  EXPECT_EQ(f.LogCount("Setting to real-time mode"), 0);
  // Back from the background, the fresh attempt sends its own, once.
  f.eng->SetApplicationPaused(false);
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
  EXPECT_THAT(f.BytesWritten(), ElementsAre("FFFFFFFFFFFF", "01AAAABBCC10"));
}

}  // namespace

namespace {

// A Connect while the link is busy with something that is not this connection's attempt is
// kept, and the attempt starts once the link is free.
TEST(QuorvelAdapter, AConnectWhileTheLinkIsBusyIsKeptUntilTheLinkIsFree) {
  DeviceFixture f;
  f.Begin();
  f.adapter->state = BluetoothState::CleaningUp;
  f.adapter->Connect();
  EXPECT_TRUE(f.adapter->connectOnStart);
  f.Step(5);
  EXPECT_EQ(f.LogCount("Trying to initialize"), 0);
  f.adapter->state = BluetoothState::NotInitialized;
  f.Step();
  EXPECT_EQ(f.LogCount("Trying to initialize"), 1);
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
}

// The platform reports the link lost under a connection: the connection fails with it, and
// wins the link back by itself a second later; a Connect in the meantime starts at once.
TEST(QuorvelAdapter, ALinkLostUnderAConnectionIsWonBackAfterASecondOrAtOnceOnConnect) {
  for (bool pressConnect : {false, true}) {
    SCOPED_TRACE(pressConnect ? "Connect pressed" : "left alone");
    DeviceFixture f;
    f.Begin();
    f.adapter->Connect();
    ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::Initialized; }));
    f.device().LoseLink();
    f.Step(2);  // the central reports it at its pump, before the connection's update of that frame
    EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Failed);
    EXPECT_TRUE(f.adapter->LinkLost());
    EXPECT_TRUE(f.adapter->Reconnecting());
    EXPECT_EQ(f.LogCount("Lost the connection to the Quorvel device: Lost the link to Quorvel2"), 1);
    if (pressConnect) {
      f.adapter->Connect();
      f.Step();
      EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
    } else {
      f.Step(62);  // 1/64 s frames, counted from the frame after the loss: just short of the second
      EXPECT_EQ(f.LogCount("Trying to initialize"), 1);
      f.Step();
      EXPECT_EQ(f.LogCount("Trying to initialize"), 2);
    }
    EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Initializing);
    ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
    f.Step();
    EXPECT_FALSE(f.adapter->LinkLost());
    EXPECT_FALSE(f.adapter->Reconnecting());
    EXPECT_EQ(f.LogCount("Reconnected to the Quorvel device"), 1);
  }
}

// A device that stays connected but sends nothing: lost after linkSilenceSeconds, just
// short of it not; the silent link is taken down without a blocking wait.
TEST_P(QuorvelAdapterFlow, ASilentDeviceIsLostAfterTheSilenceWithoutBlockingTheFrame) {
  DeviceFixture f(GetParam());
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.Step(2);
  std::string error;
  ASSERT_TRUE(f.device().Set("streams", "off", error)) << error;
  f.sleeps.clear();
  // 1/64 s frames and 60 samples a second: the last sample came within the last two frames.
  // The silence is timed from the frame that saw the last sample, a frame after its pump.
  f.Step(124);
  EXPECT_FALSE(f.adapter->LinkLost());
  f.Step(6);
  EXPECT_TRUE(f.adapter->LinkLost());
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Failed);
  EXPECT_EQ(f.adapter->FailureReason(), "No data from the device for 2 s");
  EXPECT_TRUE(f.sleeps.empty()) << "the frame blocked for " << f.TotalSlept() << " s";
}

// The link lost before the first sample: that attempt has failed; the connection does not
// stay "Connecting" for good, and Connect tries again.
TEST_P(QuorvelAdapterFlow, ALinkLostWhileWaitingForDataFailsTheAttempt) {
  DeviceFixture f(GetParam());
  f.Begin();
  std::string error;
  ASSERT_TRUE(f.device().Set("streams", "off", error)) << error;
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == QuorvelState::WaitingForData; }));
  f.adapter->GiveUp("gone");  // as the platform's report would: the link fails under the connection
  f.Step();
  EXPECT_EQ(f.adapter->quorvelState(), QuorvelState::Failed);
  EXPECT_EQ(f.adapter->FailureReason(), "gone");
  EXPECT_FALSE(f.adapter->LinkLost()) << "it never had samples: a failed attempt, not a lost link";
  ASSERT_TRUE(f.device().Set("streams", "on", error)) << error;
  f.Step(64 * 2);
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->IsQuorvelInitialized(); }));
}

}  // namespace
