// The detector under a creeping baseline and a tiring hand, on the virtual device: the rest
// level followed (no phantom jump, no missed squeeze), its bound, the rest level measured
// again after a reconnect, near misses, each squeeze's peak and hold, and nothing stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/settings_store.h"
#include "game/device/device_fixture.h"
#include "game/squeeze/quorvel_controller.h"

namespace {

using device_testing::DeviceFixture;

// A calibrated hand: relaxed 12000, clenched 42000; thresholds 34500 and 19500.
constexpr int kRest = 12000, kSqueeze = 42000;

struct Effort {
  float peak, share;
  double held;
};

// A player who squeezes every 10 s for half a second, with the device drifting by `drift`
// raw units a minute; `followSeconds` 0 is the detector without following.
struct Sitting {
  explicit Sitting(const std::string& device, float followSeconds = 20)
      : f(std::string(device_testing::CentralBackend()) + "," + device) {
    engine::SettingsStore& store = f.eng->settingsStore();
    store.SetFloat("relaxedLevel", kRest);
    store.SetFloat("clenchedLevel", kSqueeze);
    store.SetFloat("releaseThreshold", 19500);
    store.SetFloat("squeezeThreshold", 34500);
    store.Save();
    f.detector->follow.followSeconds = followSeconds;
    f.detector->maximumThreshold = 65535;
    f.Begin();
    f.state->SetJumpEnabled(true);
    effort = f.detector->SubscribeSqueezeEffort(*f.detector, [this](float p, float s, double h) {
      efforts.push_back({p, s, h});
    });
    nearMiss = f.detector->SubscribeNearMiss(*f.detector, [this] { ++nearMisses; });
    drift = f.detector->SubscribeDriftPastBound(*f.detector, [this] { ++pastBound; });
    f.device().SetForce(kRest, kRest);
    f.Connect();
  }
  // Frames of 1/64 s; counts squeeze starts while the hand rests (phantoms) and the squeezes
  // made that the detector never took (missed).
  void Play(double seconds, int squeezeForce = kSqueeze) {
    const int frames = static_cast<int>(seconds * 64);
    for (int i = 0; i < frames; ++i, ++frame) {
      const int inCycle = frame % 640;  // 10 s
      const bool pressing = inCycle >= 320 && inCycle < 352;
      if (inCycle == 320) {
        ++made;
        taken = false;
      }
      f.device().SetForce(pressing ? squeezeForce : kRest, pressing ? squeezeForce : kRest);
      const bool was = f.detector->squeezing();
      f.Step();
      const bool now = f.detector->squeezing();
      if (now && !was) {
        if (pressing || inCycle < 360) taken = true;
        else ++phantoms;
      }
      if (inCycle == 639 && !taken && made > 0) ++missed;
      if (inCycle == 639) stuck += now;  // still squeezing after 9 s of rest
    }
  }

  DeviceFixture f;
  engine::CallbackList<float, float, double>::Subscription effort;
  engine::CallbackList<>::Subscription nearMiss, drift;
  std::vector<Effort> efforts;
  int nearMisses = 0, pastBound = 0;
  long frame = 0;
  int made = 0, phantoms = 0, missed = 0, stuck = 0;
  bool taken = false;
};

TEST(HandFollow, TodaysDetectorMissesSqueezesUnderDriftAndTheFollowingOneMissesNoneAndMakesNoPhantom) {
  const struct {
    const char* what;
    const char* device;
  } cases[] = {
      // Upwards the rest level passes the release threshold: the squeeze never ends.
      {"drifting up", "drift=3000"},
      // Downwards the squeezes fall short of the squeeze threshold.
      {"drifting down", "drift=-3000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Sitting today(c.device, 0);
      today.Play(180);
      EXPECT_GE(today.missed, 2) << "today's detector trusts the calibration for ever";
    }
    Sitting s(c.device);
    s.Play(180);
    EXPECT_EQ(s.made, 18);
    EXPECT_EQ(s.missed, 0);
    EXPECT_EQ(s.phantoms, 0);
    EXPECT_EQ(s.stuck, 0);
    EXPECT_EQ(s.pastBound, 0);
    // The rest level followed to within a little of the drift (9000 after 3 minutes), the
    // thresholds with it, keeping the span.
    const float rest = s.f.detector->restLevel();
    EXPECT_NEAR(rest - kRest, c.device[6] == '-' ? -9000 : 9000, 1500);
    EXPECT_NEAR(s.f.detector->squeezeThreshold - s.f.detector->releaseThreshold, 15000, 1);
    EXPECT_NEAR(s.f.detector->releaseThreshold - rest, 7500, 1);
    // Nothing of it is stored: the store holds what the player calibrated.
    const engine::SettingsStore& store = s.f.eng->settingsStore();
    EXPECT_EQ(store.GetFloat("releaseThreshold"), 19500);
    EXPECT_EQ(store.GetFloat("squeezeThreshold"), 34500);
    EXPECT_EQ(store.GetFloat("relaxedLevel"), kRest);
    EXPECT_EQ(store.GetFloat("clenchedLevel"), kSqueeze);
  }
}

TEST(HandFollow, TodaysDetectorJumpsByItselfUnderAFastDriftAndTheFollowingOneStopsAtItsBoundAndSaysSo) {
  {
    Sitting today("drift=9000", 0);
    today.Play(180);
    EXPECT_GT(today.phantoms + today.stuck, 0) << "the rest level crossed the squeeze threshold";
  }
  Sitting s("drift=9000");
  s.Play(120);
  // 0.35 of the span of 30000: following stops 10500 above the calibrated rest level, once.
  EXPECT_EQ(s.pastBound, 1);
  EXPECT_TRUE(s.f.detector->hand().Stopped());
  EXPECT_FLOAT_EQ(s.f.detector->restLevel(), kRest + 10500);
  EXPECT_EQ(s.f.LogCount("The rest level moved past what is followed; calibrate the device"), 1);
  EXPECT_EQ(s.f.eng->settingsStore().GetFloat("releaseThreshold"), 19500);
  // A calibration by the player starts the following again.
  s.f.detector->SetThresholds(s.f.detector->LevelToPercent(20000), s.f.detector->LevelToPercent(50000));
  s.f.detector->UpdateThresholds();
  EXPECT_FALSE(s.f.detector->hand().Stopped());
  EXPECT_FLOAT_EQ(s.f.detector->restLevel(), s.f.detector->relaxedLevel());
}

TEST(HandFollow, NothingIsFollowedDuringASqueezeNorWithoutTheStoredCalibration) {
  {
    Sitting s("drift=0");
    s.Play(20);
    // A squeeze held for 20 s at a steady 30000 (below the squeeze threshold, after a jump)
    // stays a squeeze: the rest level does not climb to it.
    s.f.device().SetForce(kSqueeze, kSqueeze);
    s.f.Step(20);
    s.f.device().SetForce(30000, 30000);
    s.f.Step(20 * 64);
    EXPECT_TRUE(s.f.detector->squeezing());
    EXPECT_NEAR(s.f.detector->restLevel(), kRest, 100);
  }

  // The scene's thresholds are no calibration of this hand: no following, as before.
  DeviceFixture plain(std::string(device_testing::CentralBackend()) + ",drift=6000");
  plain.Begin();
  plain.device().SetForce(kRest, kRest);
  plain.Connect();
  plain.Step(60 * 64);
  EXPECT_FALSE(plain.detector->hand().Active());
  EXPECT_EQ(plain.detector->releaseThreshold, 30000);
}

TEST(HandFollow, EachSqueezeKeepsItsPeakAndHoldAndARiseThatFallsShortIsANearMiss) {
  Sitting s("drift=0");
  s.Play(12);  // one squeeze of half a second to 42000
  ASSERT_EQ(s.efforts.size(), 1u);
  EXPECT_FLOAT_EQ(s.efforts[0].peak, kSqueeze);
  EXPECT_NEAR(s.efforts[0].share, 1.0, 1e-4) << "the clenched level is the whole span";
  EXPECT_NEAR(s.efforts[0].held, 0.5, 0.1);
  EXPECT_EQ(s.nearMisses, 0);

  // Past the release threshold (19500) and back, short of the squeeze threshold (34500).
  s.f.device().SetForce(28000, 28000);
  s.f.Step(20);
  s.f.device().SetForce(kRest, kRest);
  s.f.Step(40);
  EXPECT_EQ(s.nearMisses, 1);
  EXPECT_EQ(s.efforts.size(), 1u);
  // A tired hand: a squeeze 0.8 of the way from relaxed to clenched.
  s.Play(10, kRest + 24000);
  ASSERT_EQ(s.efforts.size(), 2u);
  EXPECT_NEAR(s.efforts[1].share, 0.8, 1e-3);
}

TEST(HandFollow, AfterAReconnectTheRestLevelIsMeasuredAgainBeforeTheFirstSqueezeCounts) {
  for (bool following : {false, true}) {
    SCOPED_TRACE(following ? "following" : "today");
    Sitting s("drift=0", following ? 20 : 0);
    s.Play(5);
    ASSERT_TRUE(s.f.device().LoseLink());
    // The sensor came back 8000 higher (within the bound of 10500), above the release threshold.
    s.f.device().SetForce(kRest + 8000, kRest + 8000);
    s.f.Step(2);
    ASSERT_TRUE(s.f.adapter->LinkLost());
    ASSERT_TRUE(s.f.StepUntil([&] { return s.f.adapter->IsQuorvelInitialized() && !s.f.adapter->LinkLost(); }, 64 * 10));
    s.f.Step(64);
    const int before = s.f.state->timesJumped() + s.f.state->timesDoubleJumped() + s.f.state->timesFlew();
    s.f.device().SetForce(kSqueeze + 8000, kSqueeze + 8000);
    s.f.Step(32);
    s.f.device().SetForce(kRest + 8000, kRest + 8000);
    s.f.Step(32);
    const int after = s.f.state->timesJumped() + s.f.state->timesDoubleJumped() + s.f.state->timesFlew();
    if (following) {
      EXPECT_NEAR(s.f.detector->restLevel(), kRest + 8000, 50);
      EXPECT_EQ(after, before + 1);
      EXPECT_FALSE(s.f.detector->squeezing());
    } else {
      EXPECT_EQ(after, before) << "today the hold the loss left never ends above the release threshold";
    }
  }
}

}  // namespace
