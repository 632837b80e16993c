#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace {

using game::BluetoothState;
using link_test::Backend;
using link_test::kCommand;
using link_test::kData;
using link_test::kDataTx;
using link_test::kInfo;
using link_test::LinkFixture;
using link_test::Receiver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t fill = 0x5A) { return std::vector<std::uint8_t>(n, fill); }

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const engine::InvalidOperationError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

struct BothBackends : ::testing::TestWithParam<Backend> {
  LinkFixture f{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Link, BothBackends, ::testing::Values(Backend::Central, Backend::Bridge),
                         [](const auto& info) { return std::string(link_test::Name(info.param)); });

// --- Finding the device -------------------------------------------------------------------

TEST_P(BothBackends, FindsTheDeviceByNameIgnoringCaseWithTextAround) {
  f.Set("name", "My QUORVEL2 pad");
  ASSERT_TRUE(f.Connect("quorVel2"));
  EXPECT_EQ(f.link->deviceId, f.DeviceId());
  // Every wanted id maps to the platform's form of it.
  for (const std::string& id : {kInfo, kCommand, kData, kDataTx}) EXPECT_EQ(f.link->uuidMap.at(id), f.Reported(id));
  EXPECT_EQ(f.link->uuidMap.size(), 4u);
  EXPECT_EQ(f.logs.at(0), "Initializing bluetooth");
  EXPECT_EQ(f.logs.at(1), "Scanning for device");
  EXPECT_EQ(f.logs.at(2), "Scanning for services and characteristics");
  if (GetParam() == Backend::Bridge) {
    EXPECT_TRUE(f.Logged("Found service: {" + kInfo + "}"));
    EXPECT_TRUE(f.Logged("Found characteristic: {" + kDataTx + "}, Sensor data"));
  } else {
    EXPECT_TRUE(f.Logged("Found characteristic: " + kCommand + " for service " + kInfo));
    EXPECT_TRUE(f.Logged("Found all characteristics for service: " + kData));
    // What the link passes to a phone central.
    EXPECT_EQ(f.central->calls.at(0), "Initialize central=1 peripheral=0");
    EXPECT_EQ(f.central->calls.at(1), "ScanForPeripherals filter=0 rssiOnly=0 clear=1 record=255");
    EXPECT_EQ(f.central->calls.at(2), "StopScan");
    EXPECT_EQ(f.central->calls.at(3), "ConnectToPeripheral C4:7E:0A:12:9B:01");
  }
  EXPECT_TRUE(f.device().Connected());
}

TEST_P(BothBackends, AnEmptyNameTakesTheFirstDeviceReported) {
  f.link->Initialize("", link_test::QuorvelServices());
  ASSERT_TRUE(f.Settle());
  // The first decoy, which has none of the services.
  EXPECT_EQ(f.link->state, BluetoothState::Failed);
  if (GetParam() == Backend::Bridge) {
    EXPECT_EQ(f.link->deviceId, "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-f0:99:b6:21:4c:7a");
    EXPECT_EQ(f.link->GetErrorString(), "Cannot find 2 services: " + kInfo + ", " + kData);
  } else {
    EXPECT_EQ(f.link->deviceId, "F0:99:B6:21:4C:7A");
    EXPECT_EQ(f.link->GetErrorString(),
              "Couldn't find some characteristics: (" + kInfo + "): " + kCommand + ", (" + kData + "): " + kDataTx + ", ");
  }
  EXPECT_TRUE(f.Logged("Failed: " + f.link->GetErrorString()));
}

TEST_P(BothBackends, InitializeIsIgnoredWhileBusyAndStartsAfreshAfterAFailure) {
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  EXPECT_TRUE(f.link->IsInitializing());
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());  // ignored
  ASSERT_TRUE(f.Settle());
  ASSERT_TRUE(f.link->IsInitialized());
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());  // ignored
  EXPECT_TRUE(f.link->IsInitialized());
  EXPECT_EQ(std::count(f.logs.begin(), f.logs.end(), "Initializing bluetooth"), 1);

  // A failed attempt keeps what it found until discovery starts again, and the next attempt
  // finds the device again.
  f.link->Deinitialize(true);
  f.link->Initialize("Quorvel2", {{kInfo, {kCommand, "0000beef-0000-1000-8000-00805f9b34fb"}}});
  ASSERT_TRUE(f.Settle());
  ASSERT_TRUE(f.link->FailedToInitialize());
  EXPECT_TRUE(f.link->uuidMap.count(kCommand));
  f.link->Initialize("Quorvel2", {{kData, {kDataTx}}});
  EXPECT_TRUE(f.link->IsInitializing());
  ASSERT_TRUE(f.Settle());
  EXPECT_TRUE(f.link->IsInitialized());
  EXPECT_FALSE(f.link->uuidMap.count(kCommand));
}

// Deinitialize ends the attempt under way, in whichever phase it is: nothing of it changes
// the link afterwards, and what it started on the platform is stopped.
TEST_P(BothBackends, DeinitializeEndsTheAttemptUnderWayInEveryPhase) {
  for (BluetoothState phase : {BluetoothState::Initializing, BluetoothState::ScanningDevices,
                               BluetoothState::ScanningServicesAndCharacteristics}) {
    SCOPED_TRACE(ToString(phase));
    // The bridge comes up within the first step.
    if (GetParam() == Backend::Bridge && phase == BluetoothState::Initializing) continue;
    f.link->Initialize("Quorvel2", link_test::QuorvelServices());
    ASSERT_TRUE(f.RunUntil([&] { return f.link->state == phase; }));
    f.logs.clear();
    f.link->Deinitialize(false);
    EXPECT_EQ(f.link->state, BluetoothState::NotInitialized);
    f.Step(60 * 8);  // longer than any phase takes
    EXPECT_EQ(f.link->state, BluetoothState::NotInitialized);
    EXPECT_TRUE(f.logs.empty()) << f.logs.front();
    // A central's discovery connection is not left behind (the bridge has no call for it).
    if (GetParam() == Backend::Central) {
      EXPECT_FALSE(f.device().Connected());
    }
  }
  if (GetParam() == Backend::Central) {
    EXPECT_NE(std::find(f.central->calls.begin(), f.central->calls.end(), "StopScan"), f.central->calls.end());
  }
}

// Going to the background during the scan and connecting again at once: the stale attempt
// must neither bring the new link up early nor clear the uuid map under it.
TEST_P(BothBackends, ANewAttemptRightAfterADeinitializeIsNotDisturbedByTheOldOne) {
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  ASSERT_TRUE(f.RunUntil([&] { return f.link->state == BluetoothState::ScanningDevices; }));
  f.Step(2);
  f.link->Deinitialize(false);
  std::vector<BluetoothState> seen;
  auto sub = f.link->SubscribeLinkState([&](BluetoothState s) { seen.push_back(s); });
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  ASSERT_TRUE(f.Settle());
  ASSERT_TRUE(f.link->IsInitialized()) << f.link->GetErrorString();
  f.Step(60 * 4);
  EXPECT_TRUE(f.link->IsInitialized());
  EXPECT_EQ(f.link->uuidMap.size(), 4u);
  EXPECT_THAT(seen, ElementsAre(BluetoothState::Initializing, BluetoothState::ScanningDevices,
                                BluetoothState::ScanningServicesAndCharacteristics, BluetoothState::Initialized));
  EXPECT_EQ(std::count(f.logs.begin(), f.logs.end(), "Scanning for services and characteristics"), 1);
  Receiver r;
  f.link->SubscribeToCharacteristic(kData, kDataTx, r.Handler());
  const std::vector<std::uint8_t> realtime{0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10};
  f.link->WriteToCharacteristic(kInfo, kCommand, realtime, false);
  EXPECT_TRUE(f.RunUntil([&] { return r.fsr1.size() >= 5; }));
}

TEST_P(BothBackends, AServiceWithNoCharacteristicsFailsOnACentralButNotOnTheBridge) {
  f.link->Initialize("Quorvel2", {{kInfo, {kCommand}}, {kData, {}}});
  ASSERT_TRUE(f.Settle());
  if (GetParam() == Backend::Bridge) {
    EXPECT_TRUE(f.link->IsInitialized());
    EXPECT_EQ(f.link->uuidMap.at(kData), "{" + kData + "}");
  } else {
    EXPECT_TRUE(f.link->FailedToInitialize());
    EXPECT_EQ(f.link->GetErrorString(), "Couldn't find some characteristics: (" + kData + "): , ");
  }
}

// --- Writing ------------------------------------------------------------------------------

TEST_P(BothBackends, WritesReachTheDeviceAndForceOnlyNeedsTheUuidMap) {
  const std::vector<std::uint8_t> realtime = {0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10};
  const std::vector<std::uint8_t> motor = {0x02, 0xAA, 0xBB, 0xCC, 0xCC, 0x40};
  const std::vector<std::uint8_t> off = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ErrorOf([&] { f.link->WriteToCharacteristic(kInfo, kCommand, motor, false); }),
            "Bluetooth is not initialized");
  EXPECT_EQ(ErrorOf([&] { f.link->WriteToCharacteristic(kInfo, kCommand, motor, true); }),
            "Cannot find uuid map for service: " + kInfo);
  ASSERT_TRUE(f.Connect());
  f.link->WriteToCharacteristic(kInfo, kCommand, realtime, false);
  f.link->WriteToCharacteristic(kInfo, kCommand, motor, false);
  EXPECT_EQ(ErrorOf([&] { f.link->WriteToCharacteristic(kInfo, "nope", motor, false); }),
            "Cannot find uuid map for characteristic: nope");
  EXPECT_EQ(f.device().MotorSpeed(), 0x40);
  if (GetParam() == Backend::Central) {
    EXPECT_TRUE(f.Logged("Writing to service: " + kInfo + ", characteristic: " + kCommand));
  }

  // After a failure or a reset the ids are still mapped: a forced write goes out, a plain one
  // does not.
  for (BluetoothState st : {BluetoothState::Failed, BluetoothState::NotInitialized}) {
    f.link->state = st;
    EXPECT_EQ(ErrorOf([&] { f.link->WriteToCharacteristic(kInfo, kCommand, off, false); }),
              "Bluetooth is not initialized");
  }
  f.link->state = BluetoothState::Failed;
  f.link->WriteToCharacteristic(kInfo, kCommand, off, true);
  const auto commands = f.device().Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].kind, game::VirtualCommand::Kind::RealtimeMode);
  EXPECT_EQ(commands[1].motorSpeed, 0x40);
  EXPECT_EQ(commands[2].kind, game::VirtualCommand::Kind::ForceDisconnect);
  EXPECT_EQ(commands[2].bytes, off);
}

TEST_P(BothBackends, BridgeTakesAtMost512BytesACentralIsNotLimited) {
  ASSERT_TRUE(f.Connect());
  f.link->WriteToCharacteristic(kInfo, kCommand, Bytes(512), false);
  ASSERT_EQ(f.device().Commands().size(), 1u);
  EXPECT_EQ(f.device().Commands()[0].bytes.size(), 512u);
  if (GetParam() == Backend::Bridge) {
    EXPECT_EQ(ErrorOf([&] { f.link->WriteToCharacteristic(kInfo, kCommand, Bytes(513), false); }),
              "Maximum payload length of 512 but found: 513");
    EXPECT_EQ(f.device().Commands().size(), 1u);
  } else {
    f.link->WriteToCharacteristic(kInfo, kCommand, Bytes(513), false);
    EXPECT_EQ(f.device().Commands().size(), 2u);
  }
}

// A long run sends a motor command on every jump: the virtual device keeps only the latest
// of its commands (and the central of its calls), so a soak does not grow.
TEST_P(BothBackends, TheVirtualDeviceKeepsABoundedLogOfCommandsAndCalls) {
  ASSERT_TRUE(f.Connect());
  constexpr int kCommands = 5000;
  for (int i = 0; i < kCommands; ++i) {
    const std::vector<std::uint8_t> motor{0x02, 0xAA, 0xBB, 0xCC, 0xCC, static_cast<std::uint8_t>(i % 101)};
    f.link->WriteToCharacteristic(kInfo, kCommand, motor, false);
    if (i % 50 == 0) f.Step();
  }
  const auto commands = f.device().Commands();
  ASSERT_EQ(commands.size(), game::VirtualQuorvel::kCommandLog);
  EXPECT_EQ(commands.back().motorSpeed, (kCommands - 1) % 101);
  EXPECT_EQ(commands.front().motorSpeed, (kCommands - static_cast<int>(game::VirtualQuorvel::kCommandLog)) % 101);
  if (f.model) {
    EXPECT_EQ(f.model->CommandsTaken(), kCommands);
  }
  if (f.central) {
    EXPECT_EQ(f.central->calls.size(), game::VirtualCentral::kCallLog);
    EXPECT_THAT(f.central->calls.back(), HasSubstr("WriteCharacteristic"));
  }
}

// --- Notifications ------------------------------------------------------------------------

TEST_P(BothBackends, SubscribingNeedsTheLinkAndKnownIds) {
  Receiver r;
  EXPECT_EQ(ErrorOf([&] { f.link->SubscribeToCharacteristic(kData, kDataTx, r.Handler()); }),
            "Bluetooth is not initialized");
  ASSERT_TRUE(f.Connect());
  EXPECT_EQ(ErrorOf([&] { f.link->SubscribeToCharacteristic("x", kDataTx, r.Handler()); }),
            "Cannot find uuid map for service: x");
  EXPECT_EQ(ErrorOf([&] { f.link->SubscribeToCharacteristic(kData, "y", r.Handler()); }),
            "Cannot find uuid map for characteristic: y");
}

TEST_P(BothBackends, AWrongLengthNotificationIsDroppedAndTheStreamGoesOn) {
  ASSERT_TRUE(f.Connect());
  Receiver r;
  f.link->SubscribeToCharacteristic(kData, kDataTx, r.Handler());
  f.link->WriteToCharacteristic(kInfo, kCommand, std::vector<std::uint8_t>{0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10}, false);
  f.device().SetForce(1000, 0);
  f.Step(10);
  ASSERT_GE(r.fsr1.size(), 8u);
  f.Inject(Bytes(19));
  f.Inject(Bytes(21));
  f.device().SetForce(2000, 0);
  const std::size_t before = r.fsr1.size();
  f.Step(10);
  EXPECT_GE(r.fsr1.size(), before + 8);
  EXPECT_EQ(r.fsr1.back(), 2000);
  // The first refusal is reported at once; the next ones are counted, and the count is
  // reported once a second has gone by.
  EXPECT_EQ(f.eng->ErrorCount(), 1);
  EXPECT_TRUE(f.Logged("Expected 20 bytes of data but received 19"));
  EXPECT_FALSE(f.Logged("Expected 20 bytes of data but received 21"));
  f.Step(60);
  EXPECT_EQ(f.eng->ErrorCount(), 2);
  EXPECT_TRUE(f.Logged("Dropped 1 more notification since the last report; the last: "
                       "Expected 20 bytes of data but received 21"));
}

TEST_P(BothBackends, SamplesArriveAtTheDeviceRateOnlyAfterTheRealtimeCommand) {
  ASSERT_TRUE(f.Connect());
  Receiver r;
  f.link->SubscribeToCharacteristic(kData, kDataTx, r.Handler());
  f.Step(30);
  EXPECT_TRUE(r.fsr1.empty());
  f.link->WriteToCharacteristic(kInfo, kCommand, std::vector<std::uint8_t>{0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10}, false);
  f.Step(120);  // 2 s at 60 samples a second, with the frame loop at 60 frames a second
  EXPECT_NEAR(static_cast<double>(r.fsr1.size()), 120, 2);
  EXPECT_EQ(f.device().SamplesSent(), static_cast<long>(r.fsr1.size()));
}

// --- Disconnecting ------------------------------------------------------------------------

TEST_P(BothBackends, DeinitializeDisconnectsAndCleanupReleasesThePlatform) {
  ASSERT_TRUE(f.Connect());
  f.link->Deinitialize(false);
  EXPECT_EQ(f.link->state, BluetoothState::NotInitialized);
  if (GetParam() == Backend::Bridge) {
    // Nothing is called on the bridge without cleanup.
    EXPECT_EQ(f.Slept(), 0);
    EXPECT_TRUE(f.device().Connected());
  } else {
    // Blocked until the central reported the disconnect: one 100 ms sleep here.
    EXPECT_DOUBLE_EQ(f.Slept(), 0.1);
    EXPECT_FALSE(f.device().Connected());
    EXPECT_EQ(f.central->calls.back(), "DisconnectPeripheral C4:7E:0A:12:9B:01");
  }
  f.link->errorString = "old";
  f.link->Deinitialize(true);  // not initialized: only the cleanup
  EXPECT_EQ(f.link->GetErrorString(), "");
  EXPECT_FALSE(f.device().Connected());
  if (GetParam() == Backend::Central) {
    EXPECT_EQ(f.central->calls.back(), "DeInitialize");
  }
  std::string error = "x";
  EXPECT_FALSE(f.link->CleanupBluetooth(error));
  EXPECT_EQ(error, "");
}

// --- The bridge only ----------------------------------------------------------------------

struct BridgeLink : ::testing::Test {
  LinkFixture f{Backend::Bridge};
};

TEST_F(BridgeLink, AScanThatEndsWithoutAMatchFailsWithTheNameAsGiven) {
  f.Set("scanDuration", "0.5");
  f.link->Initialize("NoSuch Quorvel", link_test::QuorvelServices());
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.link->GetErrorString(), "Cannot find device: NoSuch Quorvel");
  EXPECT_THAT(f.logs, ElementsAre("Initializing bluetooth", "Scanning for device", "Failed: Cannot find device: NoSuch Quorvel"));
}

TEST_F(BridgeLink, WantedIdsAreWrappedInBraces) {
  // Written with braces, an id would need doubled braces from the platform.
  f.link->Initialize("Quorvel2", {{"{" + kInfo + "}", {"{" + kCommand + "}"}}, {kData, {kDataTx}}});
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.link->GetErrorString(), "Cannot find 1 services: {" + kInfo + "}");
  // Upper-case wanted ids match.
  std::string upper = kData;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  f.link->Initialize("Quorvel2", {{upper, {kDataTx}}});
  ASSERT_TRUE(f.Settle());
  EXPECT_TRUE(f.link->IsInitialized());
  EXPECT_EQ(f.link->uuidMap.at(upper), "{" + kData + "}");
}

TEST_F(BridgeLink, NoQuietTimeMeansNoServicePoll) {
  f.link->timeToWaitPerScan = 0;
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.link->GetErrorString(), "Cannot find 2 services: " + kInfo + ", " + kData);
  f.link->Initialize("Quorvel2", {});
  ASSERT_TRUE(f.Settle());
  EXPECT_TRUE(f.link->IsInitialized());
}

TEST_F(BridgeLink, AMissingCharacteristicIsNamedWithItsService) {
  f.link->Initialize("Quorvel2", {{kInfo, {kCommand}}, {kData, {"a", kDataTx, "b"}}});
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.link->GetErrorString(), "Cannot find 2 characteristics: a, b for service: " + kData);
}

// --- A central only -----------------------------------------------------------------------

struct CentralLink : ::testing::Test {
  LinkFixture f{Backend::Central};
};

TEST_F(CentralLink, DiscoveryLastsWhileReportsComeWithinTheQuietTime) {
  // Eight reports (connected, 3 services, 4 characteristics) one interval apart.
  f.link->timeToWaitPerScan = 0.5f;
  struct Case {
    const char* interval;
    bool initialized;
  };
  for (const Case c : {Case{"0.45", true}, Case{"0.55", false}}) {
    SCOPED_TRACE(c.interval);
    f.link->Deinitialize(true);
    f.Set("discoveryInterval", c.interval);
    f.Set("connectDelay", c.interval);
    f.link->Initialize("Quorvel2", link_test::QuorvelServices());
    ASSERT_TRUE(f.RunUntil([&] { return f.link->state == BluetoothState::ScanningServicesAndCharacteristics; }));
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(f.link->IsInitialized(), c.initialized) << f.link->GetErrorString();
  }
}

TEST_F(CentralLink, ThePlatformErrorFailsTheLinkWheneverItComes) {
  f.central->initializeError = "Bluetooth is off";
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  ASSERT_TRUE(f.Settle());
  EXPECT_TRUE(f.link->FailedToInitialize());
  f.Step();  // the task logs at its next step
  EXPECT_TRUE(f.Logged("Failed: Bluetooth is off"));
  f.central->initializeError.clear();
  ASSERT_TRUE(f.Connect());
  f.central->RaiseError("Radio lost");
  f.Step();
  EXPECT_TRUE(f.link->FailedToInitialize());
  EXPECT_EQ(f.link->GetErrorString(), "Radio lost");
}

// A central that answers its initialise neither way fails the attempt when the wait runs
// out, with a reason; an answer that comes after that changes nothing.
TEST_F(CentralLink, APlatformThatNeverAnswersFailsTheAttemptAfterItsTime) {
  f.central->initializeAnswers = false;
  f.link->timeToWaitForPlatform = 2;
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  f.Step(60 * 2 - 2);  // just short of 2 s (the first frame does not count)
  EXPECT_EQ(f.link->state, BluetoothState::Initializing);
  ASSERT_TRUE(f.RunUntil([&] { return f.link->FailedToInitialize(); }, 4));
  EXPECT_EQ(f.link->GetErrorString(), "Bluetooth did not answer within 2 s");
  f.Step();
  EXPECT_TRUE(f.Logged("Failed: Bluetooth did not answer within 2 s"));

  f.central->RaiseError("late");
  f.Step();
  EXPECT_EQ(f.link->GetErrorString(), "Bluetooth did not answer within 2 s");
  f.central->initializeAnswers = true;
  EXPECT_TRUE(f.Connect());
}

TEST_F(CentralLink, TheDisconnectWaitGivesUpAfterFiveSecondsAndALateReportIsHarmless) {
  ASSERT_TRUE(f.Connect());
  f.Set("disconnectDelay", "8");
  f.link->Deinitialize(false);
  EXPECT_NEAR(f.Slept(), 5.0, 1e-9);
  EXPECT_EQ(f.link->state, BluetoothState::NotInitialized);
  f.Step(60 * 4);  // the report comes after the wait gave up
}

// Where nothing may block (a browser page) the disconnect wait is frames: the link stays
// CleaningUp until the central reports, 5 s at most; a Deinitialize meanwhile ends it at once,
// and the end of the old wait leaves a newer attempt alone.
TEST_F(CentralLink, WhereNothingMayBlockTheDisconnectWaitIsFramesOfAtMostFiveSeconds) {
  f.SetCanBlock(false);
  ASSERT_TRUE(f.Connect());
  f.Set("disconnectDelay", "0.5");
  f.link->Deinitialize(false);
  EXPECT_EQ(f.link->state, BluetoothState::CleaningUp);
  EXPECT_TRUE(f.link->IsInitializing());
  ASSERT_TRUE(f.RunUntil([&] { return f.link->state == BluetoothState::NotInitialized; }, 60));
  EXPECT_FALSE(f.device().Connected());

  ASSERT_TRUE(f.Connect());
  f.link->Deinitialize(false);
  f.link->Deinitialize(false);
  EXPECT_EQ(f.link->state, BluetoothState::NotInitialized);
  ASSERT_TRUE(f.Connect());  // the old wait ends during this attempt
  f.Step(60);
  EXPECT_TRUE(f.link->IsInitialized());

  f.Set("disconnectDelay", "8");
  f.link->Deinitialize(false);
  f.Step(60 * 4);
  EXPECT_EQ(f.link->state, BluetoothState::CleaningUp);
  ASSERT_TRUE(f.RunUntil([&] { return f.link->state == BluetoothState::NotInitialized; }, 60 * 2));
  EXPECT_EQ(f.Slept(), 0);
}

TEST_F(CentralLink, ALinkDestroyedMidDiscoveryIgnoresLateCallbacks) {
  f.link->Initialize("Quorvel2", link_test::QuorvelServices());
  ASSERT_TRUE(f.RunUntil([&] { return f.link->state == BluetoothState::ScanningServicesAndCharacteristics; }));
  f.eng->scene().Destroy(f.link->gameObject());
  f.link = nullptr;
  auto& other = f.eng->scene().CreateObject("Pump").AddComponent<game::BluetoothAdapter>();
  (void)other;
  f.Step(120);  // the old link's callbacks come due while the new one pumps
}

}  // namespace
