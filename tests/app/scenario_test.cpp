// Whole-game scenarios through the headless runner: a script in, the trace out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

// Trace records carry the frame of the script step that caused them, so Tab at 5 and the second
// Space at 8 are checked as exact numbers. The search for an early jump ends at frame 7, just
// short of that second press.
TEST(Scenario, TabEndsTheTutorialAndSpaceJumps) {
  HeadlessRun run("tab-space");
  run.Script(R"({"steps": [
    {"frame": 2, "press": "Space"},
    {"frame": 5, "press": "Tab"},
    {"frame": 8, "press": "Space"},
    {"frame": 9, "screenshot": "mid.png"}
  ]})");
  ASSERT_EQ(run.Run({"--frames", "90"}), 0) << run.Stderr();
  // Space early in the tutorial does nothing (jumping is off until its first message asks for a jump).
  EXPECT_TRUE(run.Find("counter", "timesJumped", 1, 0, 7).empty());
  const auto tutorial = run.Find("flag", "tutorialComplete", true);
  ASSERT_EQ(tutorial.size(), 1u);
  EXPECT_EQ(tutorial[0]["frame"], 5);
  const auto jumped = run.Find("counter", "timesJumped", 1);
  ASSERT_EQ(jumped.size(), 1u);
  EXPECT_EQ(jumped[0]["frame"], 8);
  EXPECT_TRUE(std::filesystem::exists(run.Path("mid.png")));
  EXPECT_TRUE(run.OfType("error").empty());
}

// One run goes through two games: Tab at 3 and Space at 5 give the first jump, the call at 40 ends
// the game, Space at 42 is ignored and Tab at 45 restarts. The reloaded scene reports its 5 lives
// in frame 46, which is why the later searches begin there, and Space at 50 falls into the new
// tutorial.
TEST(Scenario, GameOverThenTabRestartsWithFreshState) {
  HeadlessRun run("restart");
  run.Script(R"({"steps": [
    {"frame": 3, "press": "Tab"},
    {"frame": 5, "press": "Space"},
    {"frame": 40, "call": "GameState/GameState.GameOver"},
    {"frame": 42, "press": "Space"},
    {"frame": 45, "press": "Tab"},
    {"frame": 50, "press": "Space"}
  ]})");
  ASSERT_EQ(run.Run({"--frames", "60"}), 0) << run.Stderr();
  EXPECT_EQ(run.Find("flag", "gameOver", true).size(), 1u);
  EXPECT_EQ(run.Find("counter", "timesJumped", 1).size(), 1u) << "Space while over does nothing";
  // The reload brings every component back: lives again, tutorial again, Space off (until the
  // tutorial asks for a jump).
  EXPECT_EQ(run.Find("counter", "numLives", 5, 46, 46).size(), 1u);
  EXPECT_TRUE(run.Find("counter", "timesJumped", 1, 46).empty());
  EXPECT_TRUE(run.OfType("error").empty());
}

// The setting is misspelt on purpose: the run has to end with exit code 1, and stderr has to
// repeat the wrong name so that the user can find it.
TEST(Scenario, BadSettingOverridesAreRefused) {
  HeadlessRun run("bad-set");
  EXPECT_EQ(run.Run({"--frames", "2", "--set", "Player/JumpController.gravty=1"}), 1);
  EXPECT_NE(run.Stderr().find("gravty"), std::string::npos) << run.Stderr();
}

// Each message gives the JSON path of the faulty value, counted from step 0. The plain squeeze
// level fails only because the run has no device, while the three-element list fails by its shape.
// 1e400 is well-formed JSON but too large for a double, so that message names the file as well.
TEST(Scenario, BadScriptsAreRefusedWithTheStep) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {R"({"steps": [{"frame": 1, "press": "NoSuchKey"}]})", "/steps/0/press: unknown key \"NoSuchKey\""},
      {R"({"steps": [{"frame": 1, "jump": true}]})", "/steps/0: unknown action \"jump\""},
      {R"({"steps": [{"frame": 1, "press": "Tab", "quit": true}]})", "/steps/0: a step has one action"},
      {R"({"steps": [{"frame": -1, "quit": true}]})", "/steps/0/frame: expected a frame number"},
      {R"({"steps": [{"frame": 1, "squeeze": 36000}]})", "/steps/0/squeeze: squeeze: needs the virtual device"},
      {R"({"steps": [{"frame": 1, "squeeze": [1, 2, 3]}]})", "/steps/0/squeeze: squeeze: expected a level"},
      {R"({"steps": [{"frame": 1, "quit": true}, {"frame": 1e400, "quit": true}]})",
       "script.json: /steps/1/frame: number out of range: 1e400"},
  };
  for (const auto& c : cases) {
    // A new run for each case keeps the stderr of one script out of the search for the next
    // message.
    HeadlessRun run("bad-script");
    run.Script(c.script);
    EXPECT_EQ(run.Run({"--frames", "5", "--device", "none"}), 1) << c.script;
    EXPECT_NE(run.Stderr().find(c.message), std::string::npos) << run.Stderr();
  }
}

}  // namespace
