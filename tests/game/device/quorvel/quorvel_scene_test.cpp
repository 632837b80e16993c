// The shipped game scene with the virtual device: it connects by itself, and a restart
// keeps the first detector and its connection.
#include <gtest/gtest.h>

#include "game/device/device_fixture.h"
#include "game/ui/device_indicator.h"
#include "game/device/virtual/virtual_squeeze_key.h"

namespace {

// Holds an engine with the shipped scene loaded on the central back end. SetUp runs no frame, so
// each test steps the engine itself before it looks for components.
class ShippedScene : public testing::Test {
 protected:
  void SetUp() override {
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    // 1/64 is exact in binary, so adding up frame times brings no rounding error.
    config.fixedFrameLength = 1.0 / 64;
    config.settingsPath = settingsPath;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    engine::SetLogToStderr(false);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    // The back end is put in place before the scene is loaded, because the scene connects by
    // itself.
    app::InstallDeviceBackend(*eng, device_testing::CentralBackend());
    eng->LoadScene("scenes/game.json");
  }
  void TearDown() override {
    // The engine goes first, so the settings file is removed only when no engine is left to use
    // it. The log switch is shared by the process and is turned on again for the tests that
    // follow.
    eng.reset();
    engine::SetLogToStderr(true);
    std::filesystem::remove(settingsPath);
  }
  template <typename F>
  bool StepUntil(F done, int maxFrames = 1000) {
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // again after the loop, so one met by the last frame still counts. It is called many times and
    // must not change anything.
    for (int i = 0; i < maxFrames && !done(); ++i) eng->Frame(0);
    return done();
  }
  game::VirtualDeviceControl& device() { return *game::BleBackends::Of(*eng).virtualDevice(); }

  std::string settingsPath = device_testing::FreshSettingsPath();
  std::unique_ptr<engine::Engine> eng;
};

TEST_F(ShippedScene, ConnectsAtStartAndAHeldKeySqueezesTheVirtualDevice) {
  eng->Frame(0);
  auto* adapter = eng->scene().FindObjectOfType<game::QuorvelAdapter>();
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); })) << adapter->GetErrorString();
  auto* state = eng->scene().FindObjectOfType<game::GameState>();
  // The test does not play through the tutorial, so jumps are switched on by hand.
  state->SetJumpEnabled(true);

  auto* indicator = eng->scene().FindObjectOfType<game::DeviceIndicator>();
  ASSERT_NE(indicator, nullptr);
  const engine::Vec3 rest = indicator->gameObject().localPosition;
  EXPECT_EQ(indicator->StatusText(), "Squeeze device connected\nHold J to squeeze");

  eng->input().PressKey(engine::Key::J);
  ASSERT_TRUE(StepUntil([&] { return state->timesJumped() == 1; }, 30));
  EXPECT_EQ(device().MotorSpeed(), 25);
  // The indicator gets one more frame to pick up the speed that the device already shows.
  eng->Frame(0);
  EXPECT_EQ(indicator->MotorSpeed(), 25);
  EXPECT_NE(indicator->gameObject().localPosition, rest) << "the picture shakes while the motor runs";
  eng->input().ReleaseKey(engine::Key::J);
  // 20 frames of 1/64 s are about 0.31 s, longer than the motor's 0.25 s, so it must have stopped
  // and the picture must be back at rest.
  for (int i = 0; i < 20; ++i) eng->Frame(0);
  EXPECT_EQ(device().MotorSpeed(), 0);
  EXPECT_EQ(indicator->gameObject().localPosition, rest);
  EXPECT_EQ(eng->ErrorCount(), 0);
}

TEST_F(ShippedScene, ARestartKeepsTheFirstDetectorAndItsConnection) {
  eng->Frame(0);
  game::QuorvelController* detector = eng->scene().FindObjectOfType<game::QuorvelController>();
  ASSERT_NE(detector, nullptr);
  game::QuorvelAdapter* adapter = detector->connection();
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); })) << adapter->GetErrorString();
  // A Ref turns false once its object is gone, whereas a plain pointer would dangle after the
  // reload.
  auto firstState = engine::MakeRef(eng->scene().FindObjectOfType<game::GameState>());

  eng->RequestSceneReload();
  eng->Frame(0);
  EXPECT_FALSE(firstState) << "the scene was reloaded";
  auto detectors = eng->scene().FindObjectsOfType<game::QuorvelController>(true);
  auto adapters = eng->scene().FindObjectsOfType<game::QuorvelAdapter>(true);
  // Two of either would mean that the reloaded scene's own copy had stayed beside the first one.
  ASSERT_EQ(detectors.size(), 1u);
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_EQ(detectors[0], detector);
  EXPECT_EQ(adapters[0], adapter);
  EXPECT_EQ(eng->scene().FindObjectOfType<game::QuorvelController>(), detector);
  EXPECT_TRUE(adapter->IsQuorvelInitialized());

  // The new scene's copy handed the scene to the detector: a squeeze jumps the new player.
  auto* state = eng->scene().FindObjectOfType<game::GameState>();
  // This is a new GameState, so the jump flag has to be set again and its first jump brings the
  // count to 1.
  state->SetJumpEnabled(true);
  device().SetForce(42000, 42000);
  EXPECT_TRUE(StepUntil([&] { return state->timesJumped() == 1; }, 30));
  EXPECT_EQ(eng->ErrorCount(), 0);
}

}  // namespace
