// Whole-game scenarios through the headless runner: a script in, the trace out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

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

TEST(Scenario, BadSettingOverridesAreRefused) {
  HeadlessRun run("bad-set");
  EXPECT_EQ(run.Run({"--frames", "2", "--set", "Player/JumpController.gravty=1"}), 1);
  EXPECT_NE(run.Stderr().find("gravty"), std::string::npos) << run.Stderr();
}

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
    HeadlessRun run("bad-script");
    run.Script(c.script);
    EXPECT_EQ(run.Run({"--frames", "5", "--device", "none"}), 1) << c.script;
    EXPECT_NE(run.Stderr().find(c.message), std::string::npos) << run.Stderr();
  }
}

}  // namespace

namespace {

// The device is read before the frame's updates: a jump decided on a sample moves in the
// frame of the decision. With a gravity that ends the rise in one step, the rise and the
// fall are both entered in that frame, the fall above the ground.
TEST(Scenario, ADeviceJumpMovesInTheFrameOfItsDecision) {
  HeadlessRun run("device-jump-frame");
  run.Script(R"({"steps": [
    {"frame": 1, "squeeze": 12000},
    {"frame": 3, "press": "Tab"},
    {"frame": 300, "squeeze": 42000}
  ]})");
  ASSERT_EQ(run.Run({"--frames", "340", "--device", "sim:noise=off", "--set",
                     "Player/JumpController.gravity=-100000"}),
            0)
      << run.Stderr();
  const auto phases = run.OfType("jumpPhase");
  ASSERT_GE(phases.size(), 2u) << "the squeeze made no jump";
  EXPECT_EQ(phases[0]["phase"], "Up");
  EXPECT_GE(phases[0]["frame"].get<long>(), 300);
  EXPECT_EQ(phases[1]["phase"], "Down");
  EXPECT_EQ(phases[1]["frame"], phases[0]["frame"]) << "the first motion comes a frame after the decision";
  EXPECT_GT(phases[1]["y"].get<double>(), phases[0]["y"].get<double>());
}

// Headless runs draw only what is looked at; the game plays the same when every frame is
// drawn (nothing of its state may depend on drawing).
TEST(Scenario, DrawingEveryFrameChangesNothingOfThePlay) {
  const std::string script = R"({"steps": [
    {"frame": 1, "squeeze": 12000},
    {"frame": 3, "press": "Tab"},
    {"frame": 300, "squeeze": 42000}, {"frame": 320, "squeeze": 12000},
    {"frame": 340, "squeeze": 42000}, {"frame": 360, "squeeze": 12000},
    {"frame": 500, "press": "Space"},
    {"frame": 300, "screenshot": "mid.png"}
  ]})";
  std::vector<std::vector<nlohmann::json>> traces;
  for (const bool draw : {false, true}) {
    HeadlessRun run(draw ? "draw-all" : "draw-looked-at");
    run.Script(script);
    std::vector<std::string> args = {"--frames", "900", "--device", "sim", "--seed", "5", "--screenshot", "end.png"};
    if (draw) args.push_back("--draw");
    ASSERT_EQ(run.Run(args), 0) << run.Stderr();
    EXPECT_TRUE(std::filesystem::exists(run.Path("mid.png")));
    EXPECT_TRUE(std::filesystem::exists(run.Path("end.png")));
    traces.push_back(run.Trace());
  }
  ASSERT_FALSE(traces[0].empty());
  ASSERT_EQ(traces[0].size(), traces[1].size());
  for (std::size_t i = 0; i < traces[0].size(); ++i) ASSERT_EQ(traces[0][i], traces[1][i]) << "record " << i;
  EXPECT_GT(std::count_if(traces[0].begin(), traces[0].end(), [](const nlohmann::json& r) { return r["type"] == "spawn"; }),
            0);
}

}  // namespace
