// The menu through the headless runner: clicks, drags and calls with arguments in the
// script; pages, clicks, slider changes and settings writes in the trace; what one run
// stores, the next run shows.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

std::vector<nlohmann::json> Settings(const HeadlessRun& run, const std::string& key) {
  std::vector<nlohmann::json> out;
  for (auto& r : run.OfType("setting"))
    if (r["key"] == key) out.push_back(r);
  return out;
}

TEST(MenuScenario, SettingsChosenInOneRunAreStoredAndShownInTheNext) {
  HeadlessRun run("menu-settings");
  run.showMenu = true;
  run.Script(R"js({"steps": [
    {"frame": 2, "click": "Menu/Instructions/Box/BackButton"},
    {"frame": 4, "click": "Menu/Main/Box/SoundButton"},
    {"frame": 5, "drag": {"slider": "Menu/Main/Box/MusicSlider", "value": 0.6}},
    {"frame": 6, "click": "Menu/Main/Box/ConfigureButton"},
    {"frame": 7, "call": "Menu/Menu.SwitchMenu(QuorvelMenu)"},
    {"frame": 9, "drag": {"slider": "Menu/Calibration/Box/RelaxedSlider", "value": 20}},
    {"frame": 10, "drag": {"slider": "Menu/Calibration/Box/ClenchedSlider", "value": 70}},
    {"frame": 11, "click": "Menu/Calibration/Box/BackButton"},
    {"frame": 13, "click": "Menu/Main/Box/StartButton"}
  ]})js");
  ASSERT_EQ(run.Run({"--frames", "20", "--device", "none"}), 0) << run.Stderr();
  // The first frame: the pause and the instructions page, "launched" stored.
  EXPECT_EQ(run.Find("flag", "paused", true, 0, 0).size(), 1u);
  ASSERT_FALSE(run.OfType("page").empty());
  EXPECT_EQ(run.OfType("page")[0]["name"], "InstructionsMenu");
  EXPECT_EQ(Settings(run, "launched").size(), 1u);
  // The calibrate button is not usable without a connected device: a clear error, and the
  // call with a named argument opens the page instead.
  bool refused = false;
  for (auto& e : run.OfType("error"))
    refused |= e["message"].get<std::string>().find("ConfigureButton\" is not usable") != std::string::npos;
  EXPECT_TRUE(refused);
  EXPECT_EQ(run.OfType("error").size(), 1u);
  const auto clicks = run.OfType("click");
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_EQ(clicks[1]["control"], "Menu/Main/Box/SoundButton");
  EXPECT_EQ(Settings(run, "soundEnabled").back()["value"], 0);
  EXPECT_NEAR(Settings(run, "musicVolume").back()["value"].get<double>(), 0.6, 0.01);
  // 20 % and 70 % of the sensors' range, 0 to 65535.
  EXPECT_NEAR(Settings(run, "relaxedLevel").back()["value"].get<double>(), 0.2 * 65535, 80);
  EXPECT_NEAR(Settings(run, "clenchedLevel").back()["value"].get<double>(), 0.7 * 65535, 80);
  EXPECT_EQ(run.Find("flag", "paused", false, 13, 13).size(), 1u);

  HeadlessRun next("menu-settings-next");
  next.showMenu = true;
  std::filesystem::copy_file(run.Path("settings.json"), next.Path("settings.json"));
  next.Script(R"js({"steps": [
    {"frame": 1, "call": "Menu/Menu.SwitchMenu(2)"},
    {"frame": 3, "screenshot": "calibration.png"}
  ]})js");
  ASSERT_EQ(next.Run({"--frames", "5", "--device", "none"}), 0) << next.Stderr();
  ASSERT_FALSE(next.OfType("page").empty());
  EXPECT_EQ(next.OfType("page")[0]["name"], "MainMenu") << "the next launch opens on the main page";
  EXPECT_TRUE(Settings(next, "launched").empty());
  // What the pages show: sliders set from the stored values at start.
  for (auto& s : next.OfType("slider")) {
    const std::string c = s["control"];
    const double v = s["value"];
    if (c == "Menu/Main/Box/MusicSlider") {
      EXPECT_NEAR(v, 0.6, 0.01);
    }
    if (c == "Menu/Calibration/Box/RelaxedSlider") {
      EXPECT_NEAR(v, 20, 0.2);
    }
    if (c == "Menu/Calibration/Box/ClenchedSlider") {
      EXPECT_NEAR(v, 70, 0.2);
    }
  }
  EXPECT_EQ(Settings(next, "soundEnabled").back()["value"], 0);
  ASSERT_FALSE(Settings(next, "musicVolume").empty());
  EXPECT_NEAR(Settings(next, "musicVolume").back()["value"].get<double>(), 0.6, 0.01);
  EXPECT_TRUE(next.OfType("error").empty());
}

TEST(MenuScenario, ATapOnAControlIsNoJumpAndPointerStepsActLikeFingers) {
  HeadlessRun run("menu-pointer");
  run.showMenu = true;
  // Start sits at (640, 195) in frame pixels from the top-left.
  run.Script(R"js({"steps": [
    {"frame": 1, "call": "Menu/Menu.SwitchToMainMenu()"},
    {"frame": 2, "press": "Tab"},
    {"frame": 4, "pointerDown": [640, 195, 0]},
    {"frame": 6, "pointerUp": [640, 195, 0]},
    {"frame": 10, "pointerDown": [640, 600, 1]},
    {"frame": 11, "pointerUp": [640, 600, 1]}
  ]})js");
  ASSERT_EQ(run.Run({"--frames", "14", "--device", "none"}), 0) << run.Stderr();
  EXPECT_EQ(run.Find("flag", "paused", false, 6, 6).size(), 1u);
  const auto jumps = run.Find("counter", "timesJumped", 1);
  ASSERT_EQ(jumps.size(), 1u) << "only the tap away from the menu jumps";
  EXPECT_EQ(jumps[0]["frame"], 10);
}

TEST(MenuScenario, BadInterfaceStepsAreRefusedBeforeTheRun) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {R"js({"steps": [{"frame": 1, "click": 3}]})js", "/steps/0/click: click: expected the path of a control"},
      {R"js({"steps": [{"frame": 1, "drag": {"slider": "A"}}]})js", "/steps/0/drag: drag: expected {\"slider\""},
      {R"js({"steps": [{"frame": 1, "pointerDown": [1]}]})js", "/steps/0/pointerDown: pointerDown: expected [x, y]"},
      {R"js({"steps": [{"frame": 1, "call": "Menu/Menu.SwitchMenu(2"}]})js", "must end with ')'"},
      {R"js({"steps": [{"frame": 1, "call": "Menu/MainMenu.SetSoundEnabled(maybe)"}]})js", "must be true or false"},
  };
  for (const auto& c : cases) {
    HeadlessRun run("bad-ui-script");
    run.Script(c.script);
    EXPECT_EQ(run.Run({"--frames", "3", "--device", "none"}), 1) << c.script;
    EXPECT_NE(run.Stderr().find(c.message), std::string::npos) << run.Stderr();
  }
  HeadlessRun hidden("hidden-click");
  hidden.Script(R"js({"steps": [{"frame": 1, "click": "Menu/Main/Box/StartButton"}]})js");
  ASSERT_EQ(hidden.Run({"--frames", "4", "--device", "none"}), 0);
  const auto errors = hidden.OfType("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0]["message"].get<std::string>().find("StartButton\" is hidden"), std::string::npos);
}

}  // namespace

namespace {

TEST(MenuScenario, TheProfileRunsWithSettingChangesOfTheGamesObjects) {
  // The run carries a --set of the game's menu; the profile's floor draws the game's own
  // pictures again, so no other scene has to take the change.
  testing_support::HeadlessRun run("profile-set");
  ASSERT_EQ(run.Run({"--frames", "10", "--device", "none", "--profile"}), 0) << run.Stderr();
  for (const char* line : {"frame time median: game ", "the same pictures without the game", "frame time p99:",
                           "frame time max:", "(10 frames each)"})
    EXPECT_NE(run.Stdout().find(line), std::string::npos) << line << "\n" << run.Stdout();
}

}  // namespace
