// A whole game whose player has lost its animator: the jump controller says so once, and
// everything else plays on to the end of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

// A copy of the shipped assets whose scene has no animator on the player.
void WriteAssetsWithoutAnimator(const std::filesystem::path& to) {
  std::filesystem::copy(CHOMP_ASSET_DIR, to, std::filesystem::copy_options::recursive);
  const std::filesystem::path scenePath = to / "scenes" / "game.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(scenePath));
  int removed = 0;
  for (auto& object : scene["objects"]) {
    if (object.value("name", "") != "Player") continue;
    auto& components = object["components"];
    for (auto it = components.begin(); it != components.end();) {
      if (it->value("type", "") == "AnimationComponentController") {
        it = components.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
  }
  ASSERT_EQ(removed, 1) << "the shipped player should have had one animator";
  std::ofstream(scenePath) << scene.dump(2);
}

TEST(MissingPartner, APlayerWithoutAnimatorLogsOneErrorAndTheRunGoesOn) {
  HeadlessRun run("no-animator");
  WriteAssetsWithoutAnimator(run.Path("assets"));
  run.Script(R"({"steps": [
    {"frame": 3, "press": "Tab"},
    {"frame": 10, "press": "Space"},
    {"frame": 30, "press": "Space"}
  ]})");
  ASSERT_EQ(run.Run({"--assets", run.Path("assets"), "--device", "none", "--frames", "150", "--screenshot",
                     "end.png"}),
            0)
      << run.Stderr();

  const std::string message = "JumpController needs an IPlayerAnimator on its object";
  const auto errors = run.OfType("error");
  ASSERT_EQ(errors.size(), 1u) << run.Stderr();
  EXPECT_EQ(errors[0]["message"], message);
  EXPECT_EQ(errors[0]["component"], "JumpController");
  EXPECT_EQ(errors[0]["phase"], "Start");
  int logged = 0;
  for (const auto& line : run.OfType("log")) logged += line["line"].get<std::string>().find(message) != std::string::npos;
  EXPECT_EQ(logged, 1);

  // The rest of the game runs: Tab ends the tutorial and creatures come; the controller
  // that did not start takes no jumps.
  EXPECT_EQ(run.Find("flag", "tutorialComplete", true).size(), 1u);
  EXPECT_FALSE(run.OfType("spawn").empty());
  EXPECT_TRUE(run.Find("counter", "timesJumped", 1).empty());
  EXPECT_TRUE(std::filesystem::exists(run.Path("end.png"))) << "the run reached its last frame";
}

}  // namespace
