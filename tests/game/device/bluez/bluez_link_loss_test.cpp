// The shipped game over BlueZ, headless, against the fake bluetoothd: the fake drops the
// device's link in play. The game pauses under the main page with the message, reconnects
// by itself, and a squeeze made while the link was down does not jump when it is back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/device_choice.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/render/text.h"
#include "game/device/bluez/fake_bluez/fake_bluez.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/flow/game_state.h"
#include "game/register_components.h"
#include "game/ui/link_lost_message.h"
#include "game/ui/menu.h"

namespace {

using chomp_test::FakeBluez;

constexpr const char* kQuorvel = "C0:FF:EE:00:00:01";

class ShippedGameOverBluez : public testing::Test {
 protected:
  ShippedGameOverBluez() {
    fake.AddAdapter({{"name", "hci0"}});
    fake.AddDevice("hci0", chomp_test::QuorvelDevice(kQuorvel, "my QUORVEL2 squeezer"));
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    config.fixedFrameLength = 1.0 / 60;
    config.settingsPath = settingsPath;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    engine::SetLogToStderr(false);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    app::InstallDeviceBackend(*eng, "bluez");
    eng->LoadScene("scenes/game.json");
    // Past the first menu, as a player who pressed Start.
    eng->scene().FindObjectOfType<game::Menu>()->showOnStart = false;
    eng->Frame(0);
    adapter = eng->scene().FindObjectOfType<game::QuorvelAdapter>();
    state = eng->scene().FindObjectOfType<game::GameState>();
    menu = eng->scene().FindObjectOfType<game::Menu>();
    message = eng->scene().FindObjectOfType<game::LinkLostMessage>(true);
  }
  ~ShippedGameOverBluez() override {
    eng.reset();  // the central leaves the bus before the bus goes
    engine::SetLogToStderr(true);
    std::filesystem::remove(settingsPath);
  }

  // Frames of 1/60 s about 4 ms of real time apart (bluetoothd runs on a real clock).
  bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      eng->Frame(0);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  void StepForRealSeconds(double seconds) {
    StepUntil([] { return false; }, seconds);
  }

  FakeBluez fake;
  std::string settingsPath =
      (std::filesystem::temp_directory_path() / ("chomp-bluez-loss-" + std::to_string(::getpid()) + ".json")).string();
  std::unique_ptr<engine::Engine> eng;
  game::QuorvelAdapter* adapter = nullptr;
  game::GameState* state = nullptr;
  game::Menu* menu = nullptr;
  game::LinkLostMessage* message = nullptr;
};

TEST_F(ShippedGameOverBluez, TheFakeDropsTheLinkThePlayPausesWithTheMessageAndTheDeviceComesBack) {
  ASSERT_NE(adapter, nullptr);
  ASSERT_NE(message, nullptr);
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); })) << adapter->GetErrorString();
  state->SetJumpEnabled(true);
  fake.SetLevel(kQuorvel, 12000, 12000);
  StepForRealSeconds(0.3);
  ASSERT_FALSE(state->paused());
  ASSERT_FALSE(menu->MenuShown());
  const int jumps = state->timesJumped();

  fake.DropLink(kQuorvel);
  ASSERT_TRUE(StepUntil([&] { return adapter->LinkLost(); }));
  eng->Frame(0);
  EXPECT_TRUE(state->paused());
  EXPECT_TRUE(menu->MenuShown());
  EXPECT_TRUE(message->Shown());
  auto* text = message->gameObject().GetComponent<engine::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Lost the connection to the Quorvel device");

  // The player squeezes while the device is away and holds on until it is back.
  fake.SetLevel(kQuorvel, 42000, 42000);
  ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); }, 15)) << adapter->GetErrorString();
  StepForRealSeconds(0.5);
  EXPECT_EQ(state->timesJumped(), jumps) << "the squeeze held across the loss jumped";
  EXPECT_FALSE(message->Shown());
  EXPECT_EQ(text->text, "Squeeze device back") << "a short notice in the message's place";

  // Release, squeeze: one jump, as always.
  fake.SetLevel(kQuorvel, 12000, 12000);
  StepForRealSeconds(0.3);
  fake.SetLevel(kQuorvel, 42000, 42000);
  ASSERT_TRUE(StepUntil([&] { return state->timesJumped() == jumps + 1; }, 3));

  // The player resumes.
  menu->HideMenu();
  EXPECT_FALSE(state->paused());
  EXPECT_EQ(eng->ErrorCount(), 0);
}

}  // namespace
