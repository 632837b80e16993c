// The SDL platform's events and key names.
#include "engine/platform/sdl_platform.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "support/portable.h"

namespace {

using engine::Key;

TEST(KeyNames, AreSdlsNamesBothWays) {
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    const Key key = static_cast<Key>(i);
    const std::string name(engine::KeyName(key));
    SCOPED_TRACE(name);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(engine::KeyFromName(name), key);
    EXPECT_EQ(SDL_GetKeyName(SDL_GetKeyFromName(name.c_str())), name);
  }
  EXPECT_EQ(engine::KeyFromName("space"), Key::Space);
  EXPECT_EQ(engine::KeyFromName("RETURN"), Key::Return);
  EXPECT_EQ(engine::KeyFromName("f12"), Key::F12);
  for (const char* unknown : {"", "Spacebar", "F13", "Keypad 1", "AA"}) EXPECT_EQ(engine::KeyFromName(unknown), Key::Unknown) << unknown;
  EXPECT_EQ(engine::KeyName(Key::Unknown), "");
}

// A headless platform of 320×180 and events pushed into SDL's queue.
class SdlEventsTest : public ::testing::Test {
 protected:
  SdlEventsTest() {
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view l) { logs.emplace_back(l); });
    engine::SdlPlatformOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 180;
    options.fixedFrameLength = 1.0 / 60;
    platform = engine::CreateSdlPlatform(options);
  }
  ~SdlEventsTest() override {
    platform.reset();
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
  }

  static void Key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  static void Window(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  static void Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }
  engine::PlatformEvents Poll() {
    input.EndFrame();
    engine::PlatformEvents events;
    platform->PollEvents(input, events);
    return events;
  }

  std::vector<std::string> logs;
  std::unique_ptr<engine::Platform> platform;
  engine::Input input;
};

TEST_F(SdlEventsTest, KeysGoDownOnceAndRepeatsAreIgnored) {
  Key(SDL_KEYDOWN, SDLK_SPACE);
  Key(SDL_KEYDOWN, SDLK_t);
  Key(SDL_KEYUP, SDLK_t);
  Key(SDL_KEYDOWN, SDLK_KP_1);  // not one of the game's keys
  Poll();
  EXPECT_TRUE(input.KeyDown(Key::Space));
  EXPECT_TRUE(input.KeyHeld(Key::Space));
  EXPECT_TRUE(input.KeyDown(Key::T));  // pressed and released within one frame still counts
  EXPECT_FALSE(input.KeyHeld(Key::T));

  Key(SDL_KEYUP, SDLK_SPACE);
  Key(SDL_KEYDOWN, SDLK_SPACE, /*repeat=*/true);  // the system's auto-repeat, not a press
  Poll();
  EXPECT_FALSE(input.KeyDown(Key::Space));
  EXPECT_FALSE(input.KeyHeld(Key::Space));

  Key(SDL_KEYDOWN, SDLK_TAB);
  Poll();
  EXPECT_TRUE(input.KeyDown(Key::Tab));
}

TEST_F(SdlEventsTest, FingersGetSmallIdsAndFramePositions) {
  Finger(SDL_FINGERDOWN, 1000000007, 0.25f, 0.25f);
  Finger(SDL_FINGERDOWN, 42, 0.5f, 1.0f);
  Poll();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_FLOAT_EQ(input.GetTouch(0).x, 0.25f);
  EXPECT_FLOAT_EQ(input.GetTouch(0).y, 0.75f);  // +y up
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);
  EXPECT_FLOAT_EQ(input.GetTouch(1).y, 0.0f);

  Finger(SDL_FINGERMOTION, 42, 0.75f, 0.5f);
  Finger(SDL_FINGERUP, 1000000007, 0.25f, 0.25f);
  Poll();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 1);
  EXPECT_FLOAT_EQ(input.GetTouch(0).x, 0.75f);

  // The lifted finger's id is free again.
  Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f);
  Poll();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(1).fingerId, 0);
  Finger(SDL_FINGERUP, 99, 0, 0);  // never seen: nothing happens
  Poll();
  EXPECT_EQ(input.TouchCount(), 2);
}

TEST_F(SdlEventsTest, BackgroundAndQuitAreReported) {
  EXPECT_EQ(Poll().background, -1);
  Window(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(Poll().background, 1);
  Window(SDL_WINDOWEVENT_MINIMIZED);  // still there: no change
  EXPECT_EQ(Poll().background, -1);
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(Poll().background, 0);
  Window(SDL_WINDOWEVENT_RESTORED);  // restored from maximised: it was not away
  EXPECT_EQ(Poll().background, -1);

  Plain(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(Poll().background, 1);
  Plain(SDL_APP_DIDENTERFOREGROUND);
  EXPECT_EQ(Poll().background, 0);
  // Away and back within one frame: nothing to report.
  Window(SDL_WINDOWEVENT_MINIMIZED);
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(Poll().background, -1);

  EXPECT_FALSE(Poll().quit);
  Plain(SDL_QUIT);
  EXPECT_TRUE(Poll().quit);
}

TEST_F(SdlEventsTest, HeadlessRunsAreSilentAndSayItOnce) {
  EXPECT_FALSE(platform->audio().Available());
  int silent = 0;
  for (const auto& l : logs) silent += l.find("runs silent") != std::string::npos;
  EXPECT_EQ(silent, 1);
  // Fixed frames: sleeping returns at once and the clock still works.
  platform->Sleep(5.0);
  EXPECT_GE(platform->Now(), 0.0);
  EXPECT_LT(platform->Now(), 5.0);
}

TEST_F(SdlEventsTest, APerUserFolderThatCannotBeMadeSaysSoAndWhereTheSettingsGo) {
  // Windows gives the per-user folder from the user's profile, which no variable moves.
  if (testing_support::kWindows) GTEST_SKIP() << "the folder comes from XDG_DATA_HOME on Linux only";
  namespace fs = std::filesystem;
  const testing_support::TempFolder dir("no-user-folder");
  const fs::path blocker = dir / "blocker";
  std::ofstream(blocker) << "a file where the folder would go";
  std::string folder;
  {
    const testing_support::ScopedEnv moved({{"XDG_DATA_HOME", (blocker / "data").string()}});
    logs.clear();
    folder = platform->UserDataFolder();
  }

  EXPECT_EQ(folder, "");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find(blocker.string()), std::string::npos) << logs[0];
  EXPECT_NE(logs[0].find("settings are kept for this run only"), std::string::npos) << logs[0];
}

// The engine brings the scene's audio in line once a frame; drawing must not do it again
// (a second pass within the frame would act on changes the frame's steps have not finished).
TEST(SdlPlatformAudio, DrawingLeavesTheSceneAudioAlone) {
  engine::SetLogToStderr(false);
  engine::SdlPlatformOptions options;
  options.headless = true;
  options.width = 64;
  options.height = 36;
  options.fixedFrameLength = 1.0 / 60;
  engine::EngineConfig config;
  config.assetRoot = CHOMP_ASSET_DIR;
  config.fixedFrameLength = 1.0 / 60;
  engine::Engine e(config, engine::CreateSdlPlatform(options), nullptr);
  auto& source = e.scene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
  source.clip.path = "sounds/jump.wav";
  e.Frame(0);
  source.Play();
  ASSERT_TRUE(source.IsPlaying());

  // Switched off and on again between two syncs: the play goes on.
  source.enabled = false;
  e.platform().Render(e.scene(), false);
  source.enabled = true;
  EXPECT_TRUE(source.IsPlaying());
  engine::SetLogToStderr(true);
}

}  // namespace

namespace {

// A window given another shape draws at its new size: the frame follows, and no part of the
// window is left as a bar (the view and the interface adapt to the frame's size).
TEST(SdlWindow, AResizedWindowsFrameTakesTheWindowsSize) {
  engine::SetLogToStderr(false);
  // The dummy driver named, as a display would be: a window without a screen.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  engine::SdlPlatformOptions options;
  options.width = 320;
  options.height = 180;
  options.fixedFrameLength = 1.0 / 60;
  auto platform = engine::CreateSdlPlatform(options);
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  engine::Input input;
  engine::PlatformEvents events;
  platform->PollEvents(input, events);
  EXPECT_EQ(platform->FrameWidth(), 320);
  SDL_SetWindowSize(window, 400, 280);  // the shape of 1000×700
  platform->PollEvents(input, events);
  EXPECT_EQ(platform->FrameWidth(), 400);
  EXPECT_EQ(platform->FrameHeight(), 280);
  platform.reset();
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  engine::SetLogToStderr(true);
}

}  // namespace
