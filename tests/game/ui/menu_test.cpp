// The menu on the shipped scene: first launch, the pause, the saved states of the
// hidden objects, the start button after game over, the connection controls, the
// sound settings, and the keys and presses that belong to the interface.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/player/jump_controller.h"
#include "game/ui/audio_controller.h"
#include "game/ui/link_lost_message.h"
#include "menu_fixture.h"

namespace {

using ui_testing::MenuFixture;
constexpr const char* kMain = "Menu/Main";
constexpr const char* kInstructions = "Menu/Instructions";
constexpr const char* kCalibration = "Menu/Calibration";
constexpr const char* kStart = "Menu/Main/Box/StartButton";

TEST(Menu, FirstLaunchShowsTheInstructionsThenTheMainPageOnTheNextRun) {
  const std::string settings = ui_testing::FreshSettingsPath();
  {
    MenuFixture f(settings);
    f.Step();
    EXPECT_TRUE(f.state().paused());
    EXPECT_TRUE(f.Shown(kInstructions));
    EXPECT_FALSE(f.Shown(kMain));
    EXPECT_EQ(f.store().GetInt("launched"), 1);
    EXPECT_TRUE(f.Shown("Menu/Instructions/Box/PlayButton")) << "the first page offers play, not only Back";
    f.Click("Menu/Instructions/Box/BackButton");
    EXPECT_TRUE(f.Shown(kMain));
    EXPECT_FALSE(f.Shown(kInstructions));
  }
  MenuFixture next(settings);
  next.Step();
  EXPECT_TRUE(next.Shown(kMain));
  EXPECT_FALSE(next.Shown(kInstructions));
  std::remove(settings.c_str());
}

TEST(Menu, HidingRestoresTheThingsItHidAndLabelsTheStartButtonResume) {
  MenuFixture f;
  f.Step();
  EXPECT_FALSE(f.Shown("TutorialText"));
  f.menu().SwitchToMainMenu();
  // Forced again while up: the saved states stay those from before the first showing.
  f.menu().ShowMenu(true);
  f.menu().ShowMenu(true);
  f.Click(kStart);
  EXPECT_FALSE(f.state().paused());
  EXPECT_FALSE(f.menu().MenuShown());
  EXPECT_TRUE(f.Shown("TutorialText"));
  EXPECT_EQ(f.Get<engine::Text>("Menu/Main/Box/StartButton/Label").text, "Resume");

  // Sent to the background in play: the main page and the pause; again: nothing changes.
  f.eng->SetApplicationPaused(true);
  EXPECT_TRUE(f.Shown(kMain));
  EXPECT_TRUE(f.state().paused());
  const std::vector<bool> saved = f.menu().savedActiveStates();
  f.eng->SetApplicationPaused(false);
  f.eng->SetApplicationPaused(true);
  EXPECT_EQ(f.menu().savedActiveStates(), saved);
}

TEST(Menu, HideBeforeAnyShowRestoresNothingAndAnInvalidPageIsRefused) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  EXPECT_FALSE(f.menu().MenuShown());
  f.menu().HideMenu();
  EXPECT_TRUE(f.Shown("TutorialText"));
  EXPECT_FALSE(f.state().paused());

  f.menu().ShowMenu(true);
  f.menu().SwitchToMainMenu();
  try {
    f.menu().SwitchMenu(static_cast<game::MenuType>(5));
    FAIL() << "expected an error";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "Invalid menu type: 5");
  }
  EXPECT_TRUE(f.Shown(kMain));
  EXPECT_FALSE(f.Shown(kCalibration));
}

TEST(Menu, AfterGameOverTheStartButtonPlaysAgainInsteadOfResuming) {
  MenuFixture f;
  f.Step();
  f.Press(engine::Key::Tab);
  f.state().GameOver();
  f.Press(engine::Key::Escape);
  ASSERT_TRUE(f.Shown(kMain));
  EXPECT_EQ(f.Get<engine::Text>("Menu/Main/Box/StartButton/Label").text, "Play again");
  f.Click(kStart);
  EXPECT_TRUE(f.state().paused()) << "a finished game is never unpaused";
  f.Step();  // the reload
  EXPECT_FALSE(f.state().gameOver());
  f.Step();
  EXPECT_FALSE(f.menu().MenuShown()) << "playing again goes straight into the new run";
  EXPECT_FALSE(f.state().paused());
}

// Tab after game over and the panel's "Play again" take one road: a new run in its tutorial,
// the menu down, the pause button up, and Escape there offers "Resume", never "Start".
TEST(Menu, TabAndPlayAgainAfterGameOverEndInTheSameState) {
  struct State {
    bool menuShown, paused, gameOver, tutorialComplete, pauseButton;
    int lives;
    std::string startLabel;
    bool operator==(const State&) const = default;
  };
  std::vector<State> ends;
  for (bool tab : {true, false}) {
    SCOPED_TRACE(tab ? "Tab" : "Play again");
    MenuFixture f;
    f.Step();
    f.Click("Menu/Instructions/Box/PlayButton");  // the first launch's way in
    ASSERT_FALSE(f.menu().MenuShown());
    f.Press(engine::Key::Tab);
    f.state().GameOver();
    f.Step();
    if (tab)
      f.Press(engine::Key::Tab);
    else
      f.Click("GameOverUi/Box/PlayAgainButton");
    f.Step(2);
    State end{f.menu().MenuShown(), f.state().paused(), f.state().gameOver(), f.state().tutorialComplete(),
              f.Shown("Menu/PauseButton"), f.state().numLives(), ""};
    f.Press(engine::Key::Escape);
    ASSERT_TRUE(f.Shown(kMain));
    end.startLabel = f.Get<engine::Text>("Menu/Main/Box/StartButton/Label").text;
    ends.push_back(end);
  }
  const State expected{false, false, false, false, true, 5, "Resume"};
  EXPECT_TRUE(ends[0] == expected) << "Tab";
  EXPECT_TRUE(ends[1] == expected) << "Play again";
}

// The play screen's pause button is Escape for a finger: shown in play, it opens the main
// page; hidden under a page and after game over. A tap on it is no jump.
TEST(Menu, ThePauseButtonOpensTheMainPageAndIsShownOnlyInPlay) {
  const std::string settings = ui_testing::FreshSettingsPath();
  {
    engine::SettingsStore store(settings);
    store.SetInt("launched", 1);  // not the first launch, which opens on the instructions
    ASSERT_TRUE(store.Save());
  }
  MenuFixture f(settings, "none", {"Menu/Menu.showOnStart=false"});
  f.Step(2);
  ASSERT_TRUE(f.Shown("Menu/PauseButton"));
  f.state().SetJumpEnabled(true);
  const int jumps = f.state().timesJumped();
  const engine::Vec2 at = f.Get<engine::Selectable>("Menu/PauseButton").Rect().Center();
  f.Finger(3, at, true);
  f.Step();
  f.Finger(3, at, false);
  f.Step();
  EXPECT_TRUE(f.Shown(kMain));
  EXPECT_TRUE(f.state().paused());
  EXPECT_FALSE(f.Shown("Menu/PauseButton"));
  EXPECT_FALSE(f.Shown("Hud/Lives")) << "no panel cuts the display: it is hidden under the page";
  EXPECT_EQ(f.state().timesJumped(), jumps);
  f.Click(kStart);
  EXPECT_TRUE(f.Shown("Menu/PauseButton"));
  EXPECT_TRUE(f.Shown("Hud/Lives"));
  f.state().GameOver();
  f.Step();
  EXPECT_FALSE(f.Shown("Menu/PauseButton"));
  std::remove(settings.c_str());
}

TEST(Menu, EscapeOpensTheMainPageInPlayAndTakesTheWayBackOnAPage) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  f.Press(engine::Key::Escape);
  EXPECT_TRUE(f.Shown(kInstructions)) << "the first launch's page";
  EXPECT_TRUE(f.state().paused());
  f.Press(engine::Key::Escape);  // its Back
  EXPECT_TRUE(f.Shown(kMain));
  f.menu().SwitchToQuorvelMenu();
  f.Step();
  f.Press(engine::Key::Escape);  // the calibration page's Back
  EXPECT_TRUE(f.Shown(kMain));
  f.Press(engine::Key::Escape);  // the main page's Start
  EXPECT_FALSE(f.menu().MenuShown());
  EXPECT_FALSE(f.state().paused());
}

TEST(Menu, KeysAndPressesTakenByTheInterfaceAreNotTheGames) {
  MenuFixture f;
  f.Step();
  f.menu().SwitchToMainMenu();
  f.Press(engine::Key::Tab);  // jumping on
  ASSERT_TRUE(f.state().jumpEnabled);
  const int jumps = f.state().timesJumped();

  // Down selects the top control (Start); Space presses it: the game resumes, no jump.
  f.Press(engine::Key::Down);
  f.Press(engine::Key::Space);
  EXPECT_FALSE(f.menu().MenuShown());
  EXPECT_EQ(f.state().timesJumped(), jumps);
  f.Press(engine::Key::Space);  // in play, nothing selected is shown: a jump
  EXPECT_EQ(f.state().timesJumped(), jumps + 1);

  // A finger on Start hides the menu on release; the finger is the interface's, not a jump.
  f.Step(200);  // landed
  f.menu().ShowMenu(false);
  const engine::Vec2 start = f.Get<engine::Selectable>(kStart).Rect().Center();
  f.Finger(0, start, true);
  f.Step();
  EXPECT_EQ(f.eng->input().TouchCount(), 0);
  f.Finger(0, start, false);
  f.Step();
  EXPECT_FALSE(f.menu().MenuShown());
  EXPECT_EQ(f.state().timesJumped(), jumps + 1);
  f.Step();
  EXPECT_EQ(f.state().timesJumped(), jumps + 1);

  // Pressed on Start, and the menu closes by key under the finger: still no game touch.
  f.menu().ShowMenu(false);
  f.Finger(1, start, true);
  f.Step();
  f.Press(engine::Key::Escape);
  EXPECT_FALSE(f.menu().MenuShown());
  f.Step(2);
  EXPECT_EQ(f.state().timesJumped(), jumps + 1);
  f.Finger(1, start, false);
  f.Step();
  // A finger in play, away from any control, is the game's.
  f.Finger(2, {640, 600}, true);
  f.Step();
  EXPECT_EQ(f.state().timesJumped(), jumps + 2);
}

TEST(MainMenu, StoredSoundOffAtEightTenthsIsShownAndApplied) {
  const std::string settings = ui_testing::FreshSettingsPath();
  {
    engine::SettingsStore store(settings);
    store.SetInt("soundEnabled", 0);
    store.SetFloat("soundVolume", 0.8f);
    store.SetInt("launched", 1);
    ASSERT_TRUE(store.Save());
  }
  MenuFixture f(settings);
  f.Step();
  EXPECT_FLOAT_EQ(f.Get<engine::Slider>("Menu/Main/Box/SoundSlider").Value(), 0.8f);
  auto& source = f.Get<engine::AudioSource>("Player");
  EXPECT_FALSE(source.enabled);
  EXPECT_FLOAT_EQ(source.volume, 0.8f);
  EXPECT_FALSE(f.Object("Menu/Main/Box/SoundButton").ActiveSelf());
  EXPECT_TRUE(f.Object("Menu/Main/Box/NoSoundButton").ActiveSelf());
  EXPECT_EQ(f.store().GetInt("soundEnabled", -1), 0);
  // Shown from code, not changed by the player: the slider's change path did not run.
  EXPECT_EQ(f.Count("slider", "control", "Menu/Main/Box/SoundSlider"), 0);
  std::remove(settings.c_str());
}

TEST(MainMenu, DefaultsAreWrittenAndMovingTheMusicSliderSwitchesMusicOn) {
  MenuFixture f;
  f.Step();
  for (const char* key : {"soundVolume", "soundEnabled", "musicVolume", "musicEnabled"})
    EXPECT_TRUE(f.store().HasKey(key)) << key;
  EXPECT_FLOAT_EQ(f.store().GetFloat("soundVolume"), 0.5f);
  EXPECT_FLOAT_EQ(f.store().GetFloat("musicVolume"), 0.25f);
  f.menu().SwitchToMainMenu();
  f.Step();

  const long writesBefore = f.store().filesWritten();
  f.Click("Menu/Main/Box/MusicButton");  // music off
  EXPECT_EQ(f.store().filesWritten(), writesBefore + 1);
  EXPECT_EQ(f.store().GetInt("musicEnabled", -1), 0);
  EXPECT_FALSE(f.Get<engine::AudioSource>("Music").enabled);
  EXPECT_TRUE(f.Shown("Menu/Main/Box/NoMusicButton"));

  auto& slider = f.Get<engine::Slider>("Menu/Main/Box/MusicSlider");
  f.PointerAt(slider.PointOf(slider.Value()), true);
  f.eng->input().MouseMove(slider.PointOf(0.75f).x / 1280, slider.PointOf(0.75f).y / 720);
  f.PointerAt(slider.PointOf(0.75f), false);
  f.Step();
  // Each change of the slider stores the volume and the switch it turns on with one save.
  const int changes = f.Count("slider", "control", "Menu/Main/Box/MusicSlider");
  EXPECT_GE(changes, 1);
  EXPECT_EQ(f.store().filesWritten(), writesBefore + 1 + changes);
  EXPECT_NEAR(slider.Value(), 0.75f, 0.01f);
  EXPECT_EQ(f.store().GetInt("musicEnabled", -1), 1);
  EXPECT_NEAR(f.store().GetFloat("musicVolume"), 0.75f, 0.01f);
  EXPECT_TRUE(f.Get<engine::AudioSource>("Music").enabled);
  EXPECT_NEAR(f.Get<engine::AudioSource>("Music").volume, 0.75f, 0.01f);
  EXPECT_GE(f.Count("setting", "key", "musicVolume"), 2);
}

TEST(MainMenu, WithoutADeviceSourceTheStartButtonStaysUsable) {
  struct Case {
    const char* device;
    bool startUsable;
  } cases[] = {{"none", true}, {"sim:noise=off", false}};
  for (const Case& c : cases) {
    MenuFixture f(ui_testing::FreshSettingsPath(), c.device, {"Device/QuorvelAdapter.connectOnStart=false"});
    f.Step(2);
    f.menu().SwitchToMainMenu();
    f.Step();
    EXPECT_TRUE(f.mainMenu().requireQuorvel);
    EXPECT_EQ(f.Get<engine::Button>(kStart).interactable, c.startUsable) << c.device;
    EXPECT_EQ(f.Get<engine::Text>("Menu/Main/Box/ConnectButton/Label").text, "Connect");
    EXPECT_TRUE(f.Get<engine::Button>("Menu/Main/Box/ConnectButton").interactable);
    EXPECT_FALSE(f.Get<engine::Button>("Menu/Main/Box/ConfigureButton").interactable);
  }
  // The virtual device connected: start and calibrate usable, connect not.
  MenuFixture f(ui_testing::FreshSettingsPath(), "sim:noise=off");
  for (int i = 0; i < 600 && f.Get<engine::Text>("Menu/Main/Box/ConnectButton/Label").text != "Connected"; ++i)
    f.Step();
  EXPECT_EQ(f.Get<engine::Text>("Menu/Main/Box/ConnectButton/Label").text, "Connected");
  EXPECT_TRUE(f.Get<engine::Button>(kStart).interactable);
  EXPECT_FALSE(f.Get<engine::Button>("Menu/Main/Box/ConnectButton").interactable);
  EXPECT_TRUE(f.Get<engine::Button>("Menu/Main/Box/ConfigureButton").interactable);
}

TEST(AudioController, PausesItsSourceInTheBackgroundAndResumesOnlyWhenAsked) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  auto& music = f.Get<engine::AudioSource>("Music");
  auto& player = f.Get<engine::AudioSource>("Player");
  player.clip = music.clip;
  player.Play();
  ASSERT_TRUE(music.IsPlaying());
  f.eng->SetApplicationPaused(true);
  EXPECT_TRUE(music.IsPaused());
  EXPECT_TRUE(player.IsPaused());
  f.eng->SetApplicationPaused(false);
  EXPECT_TRUE(music.IsPlaying()) << "the music plays on";
  EXPECT_TRUE(player.IsPaused()) << "playOnUnpause false: stays paused";
}

// The device's link lost: in play the main page comes up with the message and a Start that
// works without the device; a page already up stays; after game over the game-over screen stays.
TEST(Menu, ALinkLostInPlayBringsUpTheMainPageWithTheMessage) {
  enum class Before { Playing, CalibrationUp, GameOver };
  for (Before before : {Before::Playing, Before::CalibrationUp, Before::GameOver}) {
    SCOPED_TRACE(static_cast<int>(before));
    MenuFixture f(ui_testing::FreshSettingsPath(), "sim:noise=off", {"Menu/Menu.showOnStart=false"});
    f.Step();
    auto& adapter = f.Get<game::QuorvelAdapter>("Device");
    for (int i = 0; i < 600 && !adapter.IsQuorvelInitialized(); ++i) f.Step();
    ASSERT_TRUE(adapter.IsQuorvelInitialized());
    if (before == Before::CalibrationUp) {
      f.menu().ShowMenu(false);
      f.menu().SwitchToQuorvelMenu();
    }
    if (before == Before::GameOver) f.state().GameOver();
    const bool pausedBefore = f.state().paused();

    game::BleBackends::Of(*f.eng).virtualDevice()->LoseLink();
    f.Step(3);
    ASSERT_TRUE(adapter.LinkLost());
    auto& message = f.Get<engine::Text>("Menu/Main/Box/LinkLostMessage");
    switch (before) {
      case Before::Playing:
        EXPECT_TRUE(f.state().paused());
        EXPECT_TRUE(f.Shown(kMain));
        EXPECT_EQ(message.text, "Lost the connection to the Quorvel device");
        EXPECT_TRUE(f.Get<engine::Button>(kStart).interactable) << "play on with the keyboard";
        // Won back: a short notice takes the message's place, then the line clears.
        for (int i = 0; i < 600 && adapter.LinkLost(); ++i) f.Step();
        ASSERT_FALSE(adapter.LinkLost());
        f.Step();
        EXPECT_EQ(message.text, "Squeeze device back");
        f.Step(3 * 60 + 2);
        EXPECT_EQ(message.text, "");
        EXPECT_EQ(f.Count("notice", "shown", "true"), 1);
        f.Click(kStart);
        EXPECT_FALSE(f.state().paused());
        break;
      case Before::CalibrationUp:
        EXPECT_TRUE(f.Shown(kCalibration));
        EXPECT_FALSE(f.Shown(kMain));
        f.menu().SwitchToMainMenu();
        f.Step();
        EXPECT_EQ(message.text, "Lost the connection to the Quorvel device");
        break;
      case Before::GameOver:
        EXPECT_FALSE(f.menu().MenuShown());
        EXPECT_EQ(f.state().paused(), pausedBefore);
        break;
    }
  }
}

}  // namespace

namespace {

// On a phone held sideways (844×390, the canvas scaled by 0.54) every control of the pages a
// run passes through is at least 48 pixels high and every text at least 16 pixels, and each
// page fits the short side.
TEST(Menu, AtAPhonesFrameEveryControlIsAFingerHighAndEveryTextReadable) {
  MenuFixture f;
  f.Step();
  const float scale = engine::Canvas::ScaleFor(844, 390, engine::Canvas::kReference);
  for (const char* root : {"Menu/Main", "Menu/Instructions", "Menu/PauseButton", "TutorialText", "GameOverUi"}) {
    SCOPED_TRACE(root);
    engine::GameObject& o = f.Object(root);
    std::vector<engine::Selectable*> controls;
    std::vector<engine::Text*> texts;
    o.GetComponentsInChildren(controls, /*includeHidden=*/true);
    o.GetComponentsInChildren(texts, true);
    EXPECT_FALSE(controls.empty() && texts.empty());
    for (const engine::Selectable* c : controls) {
      const auto* rt = c->GetComponent<engine::RectTransform>();
      ASSERT_NE(rt, nullptr);
      EXPECT_GE(rt->size.y * scale, 48.0f) << c->gameObject().Path();
    }
    for (const engine::Text* t : texts) EXPECT_GE(static_cast<float>(t->fontSize) * scale, 16.0f) << t->gameObject().Path();
    if (engine::GameObject* box = o.FindChild("Box")) {
      EXPECT_LE(box->GetComponent<engine::RectTransform>()->size.y, engine::Canvas::kReference.y) << "fits the short side";
    }
  }
}

}  // namespace
