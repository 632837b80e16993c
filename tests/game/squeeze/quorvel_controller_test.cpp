#include "game/squeeze/quorvel_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

#include "game/device/device_fixture.h"
#include "engine/settings/settings_store.h"

namespace {

using device_testing::DeviceFixture;
using testing::ElementsAre;

// A started scene whose player can jump, double-jump and hover, so every DoJump counts
// (the fixture's jump settings).
class Detector : public testing::Test {
 protected:
  void SetUp() override {
    f.Begin();
    f.state->SetJumpEnabled(true);
  }
  void FeedPair(int fsr1, int fsr2, int times) {
    for (int i = 0; i < times; ++i) {
      game::QuorvelData d;
      d.fsr1 = static_cast<std::uint16_t>(fsr1);
      d.fsr2 = static_cast<std::uint16_t>(fsr2);
      f.detector->OnSensorSample(d);
    }
  }
  void Feed(int level, int times) { FeedPair(level, level, times); }
  int Jumps() const { return f.state->timesJumped() + f.state->timesDoubleJumped() + f.state->timesFlew(); }

  DeviceFixture f;
};

TEST_F(Detector, ASqueezeJumpsOnceAtTheFifthSampleAndTheNextOnlyAfterARelease) {
  Feed(36000, 4);
  EXPECT_EQ(Jumps(), 0);
  Feed(36000, 1);
  EXPECT_EQ(Jumps(), 1);
  EXPECT_TRUE(f.detector->squeezing());
  Feed(36000, 20);
  EXPECT_EQ(Jumps(), 1);
  Feed(29000, 4);
  EXPECT_TRUE(f.detector->squeezing());
  Feed(29000, 1);
  EXPECT_FALSE(f.detector->squeezing());
  Feed(36000, 5);
  EXPECT_EQ(Jumps(), 2);
  EXPECT_EQ(f.state->timesDoubleJumped(), 1);
}

TEST_F(Detector, TheLevelIsTheMeanOfBothSensors) {
  FeedPair(40000, 30000, 5);  // (40000 + 30000) / 2 = 35000: exactly the squeeze threshold
  EXPECT_EQ(Jumps(), 1);
}

TEST_F(Detector, ThresholdsAreMetExactlyAndOnlyALevelAboveZeroBelowTheReleaseReleases) {
  struct Case {
    int level;
    bool releases;
  };
  for (const Case& c : {Case{31000, false}, Case{30000, false}, Case{29999, true}, Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.level);
    f.detector->Initialize();
    Feed(35000, 5);
    ASSERT_TRUE(f.detector->squeezing()) << "35000 is exactly the squeeze threshold";
    Feed(c.level, 50);
    EXPECT_EQ(!f.detector->squeezing(), c.releases);
  }
  f.detector->Initialize();
  Feed(34999, 50);
  EXPECT_FALSE(f.detector->squeezing());
}

TEST_F(Detector, AFallOnlyTo31000NeverReleasesSoTheSecondSqueezeIsNotSeen) {
  Feed(36000, 5);
  Feed(31000, 20);
  Feed(36000, 20);
  EXPECT_EQ(Jumps(), 1);
}

// What the history counts: one squeeze-started per squeeze, one squeeze-ended with the
// highest level from its start to its release. A link lost while released starts none, and
// the hold it leaves (a release must come first) is no squeeze either.
TEST_F(Detector, EachSqueezeStartsAndEndsOnceWithItsPeak) {
  int started = 0;
  std::vector<float> peaks;
  auto s = f.detector->SubscribeSqueezeStarted(*f.jump, [&] { ++started; });
  auto e = f.detector->SubscribeSqueezeEnded(*f.jump, [&](float peak) { peaks.push_back(peak); });
  Feed(36000, 5);
  Feed(41000, 10);
  Feed(38000, 10);
  EXPECT_EQ(started, 1);
  EXPECT_FLOAT_EQ(f.detector->squeezePeak(), 41000);
  Feed(20000, 5);
  EXPECT_THAT(peaks, ElementsAre(41000));
  EXPECT_EQ(f.detector->squeezePeak(), 0);

  f.detector->ReleaseSqueeze();  // released when the link goes
  Feed(42000, 20);
  EXPECT_EQ(started, 1) << "the returning samples must show a release first";
  Feed(20000, 5);
  EXPECT_THAT(peaks, ElementsAre(41000)) << "the hold after the loss was no squeeze";
  Feed(36000, 5);
  EXPECT_EQ(started, 2);
  f.detector->ReleaseSqueeze();  // a squeeze under way ends with the link
  EXPECT_THAT(peaks, ElementsAre(41000, 36000));
  EXPECT_EQ(Jumps(), 2);
}

TEST(DetectorFlags, TheGameFlagsDecideWhetherASqueezeJumpsButTheDetectorMovesAnyway) {
  struct Case {
    const char* what;
    bool jumpEnabled, paused, gameOver, jumps;
  };
  const Case cases[] = {
      {"in play", true, false, false, true},
      {"jumping switched off in play", false, false, false, false},
      {"behind a menu in the tutorial", false, true, false, true},
      {"after game over", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture g;
    g.Begin();
    g.state->SetJumpEnabled(c.jumpEnabled);
    if (c.paused) g.state->Pause(true);
    if (c.gameOver) g.state->GameOver();
    for (int i = 0; i < 5; ++i) {
      game::QuorvelData d;
      d.fsr1 = d.fsr2 = 36000;
      g.detector->OnSensorSample(d);
    }
    EXPECT_TRUE(g.detector->squeezing());
    EXPECT_EQ(g.state->timesJumped(), c.jumps ? 1 : 0);
  }
}

TEST(DetectorSetUp, SamplesBeforeTheFirstInitializeAreDroppedWithoutHarm) {
  DeviceFixture f;
  f.eng->scene().EndBuild();  // woken, not yet started: no jump controller has set the detector up
  ASSERT_FALSE(f.detector->Initialized());
  std::array<std::uint8_t, 20> bytes{};
  game::QuorvelData d;
  d.fsr1 = d.fsr2 = 50000;
  game::quorvel_wire::EncodeSample(d, bytes.data());
  for (int i = 0; i < 10; ++i) f.adapter->OnDataReceived(bytes.data(), 20);
  EXPECT_FALSE(f.detector->squeezing());
  EXPECT_FLOAT_EQ(f.detector->CalibrateSqueezeThreshold(), 0);

  f.Step();  // the jump controller starts and initialises the detector
  ASSERT_TRUE(f.detector->Initialized());
  f.state->SetJumpEnabled(true);
  for (int i = 0; i < 5; ++i) f.adapter->OnDataReceived(bytes.data(), 20);
  EXPECT_EQ(f.state->timesJumped(), 1);
}

TEST_F(Detector, CalibrationWorksInPercentBetweenTheMinimumAndMaximum) {
  EXPECT_FLOAT_EQ(f.detector->LevelToPercent(10000), 0);
  EXPECT_FLOAT_EQ(f.detector->LevelToPercent(25000), 50);
  EXPECT_FLOAT_EQ(f.detector->LevelToPercent(40000), 100);
  EXPECT_FLOAT_EQ(f.detector->LevelToPercent(5000), 0);
  EXPECT_FLOAT_EQ(f.detector->LevelToPercent(65535), 100);

  // With the windows short, a measurement reads 0 % and sets the level to the minimum.
  EXPECT_FLOAT_EQ(f.detector->CalibrateReleaseThreshold(), 0);
  EXPECT_FLOAT_EQ(f.detector->relaxedLevel(), 10000);
  Feed(25000, 5);
  EXPECT_FLOAT_EQ(f.detector->CalibrateReleaseThreshold(), 50);
  EXPECT_FLOAT_EQ(f.detector->relaxedLevel(), 25000);
  // The clench is itself a squeeze, which empties the windows: five more samples refill them.
  Feed(52000, 10);
  EXPECT_FLOAT_EQ(f.detector->CalibrateSqueezeThreshold(), 100);
  EXPECT_FLOAT_EQ(f.detector->clenchedLevel(), 40000);
}

TEST_F(Detector, UpdateThresholdsDerivesBothAndStoresThem) {
  f.detector->SetThresholds(0, 100);
  f.detector->UpdateThresholds();
  EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 32500);
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 17500);
  engine::SettingsStore& store = f.eng->settingsStore();
  ASSERT_TRUE(store.HasKey("squeezeThreshold"));
  ASSERT_TRUE(store.HasKey("releaseThreshold"));
  EXPECT_FLOAT_EQ(store.GetFloat("squeezeThreshold"), 32500);
  EXPECT_FLOAT_EQ(store.GetFloat("releaseThreshold"), 17500);
}

TEST(DetectorSetUp, WithoutStoredLevelsTheLevelsAreTheExactInverseOfTheThresholds) {
  // The levels whose thresholds are the ones in force, so handing them back changes nothing:
  // span = (squeeze - release) / (0.75 - 0.25), relaxed = release - 0.25 * span.
  const struct {
    const char* what;
    std::optional<float> release, squeeze;
    float relaxed, clenched, releaseAfter, squeezeAfter;
  } cases[] = {
      {"nothing stored: the scene's", {}, {}, 27500, 37500, 30000, 35000},
      {"only thresholds stored", 15000, 20000, 12500, 22500, 15000, 20000},
      {"only the squeeze stored", {}, 38000, 26000, 42000, 30000, 38000},
      {"uneven values", 12345, 23456, 6789.5f, 29011.5f, 12345, 23456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture f;
    if (c.release) f.eng->settingsStore().SetFloat("releaseThreshold", *c.release);
    if (c.squeeze) f.eng->settingsStore().SetFloat("squeezeThreshold", *c.squeeze);
    f.Begin();
    EXPECT_FLOAT_EQ(f.detector->relaxedLevel(), c.relaxed);
    EXPECT_FLOAT_EQ(f.detector->clenchedLevel(), c.clenched);
    // What the calibration page does when it opens and when it is left.
    for (int visit = 0; visit < 3; ++visit) {
      const auto [relaxed, clenched] = f.detector->GetThresholds();
      f.detector->SetThresholds(relaxed, clenched);
      f.detector->UpdateThresholds();
      EXPECT_EQ(f.detector->releaseThreshold, c.releaseAfter);
      EXPECT_EQ(f.detector->squeezeThreshold, c.squeezeAfter);
    }
  }
}

TEST_F(Detector, PercentagesOutsideTheScaleActAsTheNearestEnd) {
  f.detector->SetThresholds(-20, 180);
  EXPECT_FLOAT_EQ(f.detector->relaxedLevel(), 10000);
  EXPECT_FLOAT_EQ(f.detector->clenchedLevel(), 40000);
}

TEST(DetectorSetUp, StoredThresholdsReplaceTheSceneOnesAtInitialize) {
  DeviceFixture f;
  f.eng->settingsStore().SetFloat("squeezeThreshold", 38000);
  f.Begin();
  EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 38000);
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 30000) << "no stored key: the scene's value";
  f.eng->settingsStore().SetFloat("releaseThreshold", 15000);
  f.detector->Initialize();
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 15000);
}

TEST(DetectorSetUp, ThresholdsStoredAsJsonIntegersAreTakenAndTheDeviceJumpsEveryTime) {
  DeviceFixture f;
  std::ofstream(f.settingsPath) << R"({"releaseThreshold": 17500, "squeezeThreshold": 32500})";
  f.Begin();
  f.state->SetJumpEnabled(true);
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 17500);
  EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 32500);
  auto feed = [&](int level) {
    game::QuorvelData d;
    d.fsr1 = d.fsr2 = static_cast<std::uint16_t>(level);
    for (int i = 0; i < 5; ++i) f.detector->OnSensorSample(d);
  };
  for (int level : {12000, 33000, 12000, 33000, 12000}) feed(level);
  EXPECT_EQ(f.state->timesJumped() + f.state->timesDoubleJumped() + f.state->timesFlew(), 2);
}

TEST(DetectorSetUp, StoredThresholdsThatCannotWorkGiveWayToTheScenesWithOneLine) {
  const struct {
    const char* what;
    float release, squeeze;
  } cases[] = {
      {"negative", -5, 36000},
      {"inverted", 36000, 32000},
      {"equal", 32000, 32000},
      {"above the calibration range", 30000, 50000},
      {"below it", 9999, 35000},
      {"not a number", std::nanf(""), 35000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture f;
    f.eng->settingsStore().SetFloat("releaseThreshold", c.release);
    f.eng->settingsStore().SetFloat("squeezeThreshold", c.squeeze);
    f.Begin();
    EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 30000);
    EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 35000);
    EXPECT_FLOAT_EQ(f.detector->relaxedLevel(), 27500);
    std::vector<std::string> lines;
    for (const auto& l : f.log)
      if (l.find("Stored thresholds ignored") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("must lie within 10000..40000 with the release below the squeeze; using release 30000 "
                            "and squeeze 35000"),
              std::string::npos)
        << lines[0];
  }
  // Once a stored pair was taken, one that cannot work falls back to the scene's, not to the pair taken before.
  DeviceFixture f;
  f.eng->settingsStore().SetFloat("releaseThreshold", 31000);
  f.eng->settingsStore().SetFloat("squeezeThreshold", 36000);
  f.Begin();
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 31000);
  EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 36000);
  f.eng->settingsStore().SetFloat("squeezeThreshold", 20000);
  f.detector->Initialize();
  EXPECT_FLOAT_EQ(f.detector->releaseThreshold, 30000) << "the scene's, not the last stored";
  EXPECT_FLOAT_EQ(f.detector->squeezeThreshold, 35000);
}

TEST(DetectorSetUp, AWindowSettingBelowOneCountsAsOne) {
  DeviceFixture f;
  f.detector->timesToSum = 0;
  f.Begin();
  f.state->SetJumpEnabled(true);
  game::QuorvelData d;
  d.fsr1 = d.fsr2 = 36000;
  f.detector->OnSensorSample(d);
  EXPECT_EQ(f.state->timesJumped(), 1);
}

TEST_F(Detector, AWindowSettingChangedAfterSetUpTakesEffectAtTheNextSampleKeepingTheNewest) {
  Feed(20000, 2);
  Feed(38000, 2);
  f.detector->timesToSum = 3;  // the newest three stay: 20000, 38000, 38000
  Feed(38000, 1);              // pushes the 20000 out: 38000 x 3, a squeeze
  EXPECT_EQ(Jumps(), 1);
  f.detector->timesToSum = 8;  // grown: the window is short again
  Feed(20000, 7);
  EXPECT_TRUE(f.detector->squeezing());
  Feed(20000, 1);
  EXPECT_FALSE(f.detector->squeezing());
}

// Vibration is timed in real seconds: the time scale changes nothing.
TEST(DetectorVibration, AJumpAndADoubleJumpSendTheirSpeedsAndTheOffSpeedOnceInRealTime) {
  DeviceFixture f;
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.eng->SetTimeScale(3);
  f.records.clear();

  f.detector->StartJump();
  f.Step(8);  // 0.125 s
  f.detector->StartDoubleJump();
  f.Step(15);  // 0.234 s: just short of 0.25
  EXPECT_EQ(f.Of("motor").size(), 2u);
  f.Step(1);  // 0.25 s
  EXPECT_EQ(f.Of("motor").size(), 3u);
  f.Step(100);
  std::vector<std::string> speeds;
  for (const auto& r : f.Of("motor")) speeds.push_back(r.Get("speed"));
  EXPECT_THAT(speeds, ElementsAre("25", "75", "0"));
  EXPECT_EQ(f.device().MotorSpeed(), 0);
}

TEST(DetectorVibration, EveryKindHasItsSpeedAndTime) {
  struct Case {
    const char* what;
    void (game::QuorvelController::*start)();
    const char* speed;
    int frames;  // of 1/64 s
  };
  const Case cases[] = {{"eat", &game::QuorvelController::StartEat, "50", 32},
                        {"jump", &game::QuorvelController::StartJump, "25", 16},
                        {"double jump", &game::QuorvelController::StartDoubleJump, "75", 16},
                        {"hover", &game::QuorvelController::StartFly, "10", 64}};
  DeviceFixture f;
  f.Begin();
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.records.clear();
    (f.detector->*c.start)();
    f.Step(c.frames - 1);
    ASSERT_EQ(f.Of("motor").size(), 1u);
    EXPECT_EQ(f.Of("motor")[0].Get("speed"), c.speed);
    f.Step();
    ASSERT_EQ(f.Of("motor").size(), 2u);
    EXPECT_EQ(f.Of("motor")[1].Get("speed"), "0");
  }
}

TEST(DetectorVibration, TheTimerStandsStillWhileTheDeviceIsNotReady) {
  DeviceFixture f;
  f.Begin();
  f.detector->StartEat();
  f.Step(100);
  EXPECT_FLOAT_EQ(f.detector->vibrateTimeRemaining, 0.5f);
  EXPECT_TRUE(f.Of("motor").empty());
}

// A jump while the connection still waits for its first sample already buzzes (the link is
// up), so its off-timer must run then too: 0.25 s, not until the samples begin, and not
// forever with a device that never streams.
class DetectorVibrationBeforeData : public testing::TestWithParam<std::string> {};

TEST_P(DetectorVibrationBeforeData, TheMotorStopsOnTimeWhileTheConnectionWaitsForData) {
  DeviceFixture f(GetParam());
  f.Begin();
  f.adapter->Connect();
  ASSERT_TRUE(f.StepUntil([&] { return f.adapter->quorvelState() == game::QuorvelState::WaitingForData; }));
  f.records.clear();
  f.detector->StartJump();
  f.Step(15);  // just short of 0.25 s
  EXPECT_EQ(f.adapter->quorvelState(), game::QuorvelState::WaitingForData);
  ASSERT_EQ(f.Of("motor").size(), 1u);
  f.Step();
  ASSERT_EQ(f.Of("motor").size(), 2u);
  EXPECT_EQ(f.Of("motor")[1].Get("speed"), "0");
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, DetectorVibrationBeforeData,
                         testing::Values(device_testing::CentralBackend(), device_testing::BridgeBackend()),
                         [](const auto& info) { return info.index == 0 ? std::string("Central") : std::string("Bridge"); });

// The whole road inside one program: the virtual device's notification, the link, the
// connection, the windows, DoJump and the jump vibration back to the device.
TEST(DetectorPath, ASqueezeOfTheVirtualDeviceJumpsInsideTheCallThatDeliversTheSample) {
  DeviceFixture f;
  f.Begin();
  f.state->SetJumpEnabled(true);
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  // Subscribed after the detector: sees each sample once the detector has dealt with it.
  bool jumpedWithinTheSample = false;
  auto after = f.adapter->SubscribeQuorvelData([&](const game::QuorvelData&) {
    if (f.detector->squeezing() && f.state->timesJumped() == 1 && f.jump->phase() == game::JumpPhase::Up)
      jumpedWithinTheSample = true;
  });
  f.device().SetForce(12000, 12000);
  f.Step(20);
  f.device().SetForce(42000, 42000);
  ASSERT_TRUE(f.StepUntil([&] { return f.state->timesJumped() == 1; }, 30));
  EXPECT_TRUE(jumpedWithinTheSample);
  ASSERT_FALSE(f.Of("motor").empty());
  EXPECT_EQ(f.Of("motor")[0].Get("speed"), "25");
  EXPECT_EQ(f.device().MotorSpeed(), 25);
}

}  // namespace

namespace {

// The off of a squeeze's jump vibration goes in the first frame by which the vibration time
// of real time has passed since the jump: 8 frames of 1/30 s (0.267 s) or 15 of 1/60 s for
// the jump's 0.25 s, on the central (samples in the frame's pump) and over the bridge
// (samples in the link's polling after the updates) alike.
class DetectorVibrationOff : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(DetectorVibrationOff, TheOffGoesInTheFirstFrameByWhichTheTimeHasPassedOnEveryBackEnd) {
  const auto& [backend, framesPerSecond] = GetParam();
  DeviceFixture f(backend, 1.0 / framesPerSecond);
  f.Begin();
  f.state->SetJumpEnabled(true);
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.device().SetForce(12000, 12000);
  f.Step(framesPerSecond / 2);
  f.records.clear();
  f.device().SetForce(42000, 42000);
  ASSERT_TRUE(f.StepUntil([&] { return f.Of("motor").size() == 2; }, framesPerSecond * 2));
  const auto motor = f.Of("motor");
  EXPECT_EQ(motor[0].Get("speed"), "25");
  EXPECT_EQ(motor[1].Get("speed"), "0");
  const long frames = motor[1].frame - motor[0].frame;
  EXPECT_EQ(frames, framesPerSecond == 30 ? 8 : 15);
  EXPECT_GE(static_cast<double>(frames) / framesPerSecond, f.detector->vibrateTimeJump - 1e-6);
  EXPECT_EQ(f.state->timesJumped(), 1);
}

INSTANTIATE_TEST_SUITE_P(BackEndsAndFrameLengths, DetectorVibrationOff,
                         testing::Combine(testing::Values(device_testing::CentralBackend(),
                                                          device_testing::BridgeBackend()),
                                          testing::Values(30, 60)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == device_testing::CentralBackend() ? "Central"
                                                                                                          : "Bridge") +
                                  std::to_string(std::get<1>(info.param)) + "fps";
                         });

}  // namespace
