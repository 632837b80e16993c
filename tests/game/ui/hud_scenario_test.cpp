// The game screen's display in whole runs, read from the trace: hits turn icons grey with a
// pop, an eat brings the new look to the remaining icons, the game-over panel keeps the best
// score, and the run's sounds follow the sound switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

std::vector<std::string> Split(const std::string& icons) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = icons.find(", ", from);
    out.push_back(icons.substr(from, comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 2;
  }
}

// The player starts Round Bat Green; a Round None Pink creature is edible to it and to the
// look it takes, a Long Bird Purple one is edible to neither. With this seed the run goes:
// two hits, an eat (the new look), more of both, and game over.
std::vector<std::string> TwoCreatureRun(const std::string& seed) {
  const std::string two = R"([{"option": "templates/creatures/round_none_pink.json", "weight": 1},)"
                          R"({"option": "templates/creatures/long_bird_purple.json", "weight": 1}])";
  return {"--frames", "1800", "--seed", seed, "--device", "none",
          "--set", R"(Player/Player.combinationType={"earType": "Round", "wingType": "Bat", "colorType": "Green"})",
          "--set", "NpcSpawner/NpcSpawner.npcOptions=" + two,
          "--set", R"(GameState/GameProgress.progressStates=[{"endNumEaten": 0, "endTimeScale": 1},)"
                   R"({"endNumEaten": 100, "maxTime": 0, "endTimeScale": 1, "creatures": )" + two + "}]",
          "--set", R"(NpcSpawner/NpcSpawner.spawnPeriod={"minimum": 2, "maximum": 2})"};
}

TEST(HudScenario, HitsGreyTheIconsAnEatBringsTheNewLookAndGameOverKeepsTheBest) {
  HeadlessRun run("hud-run");
  run.Script(R"({"steps": [{"frame": 3, "press": "Tab"}]})");
  ASSERT_EQ(run.Run(TwoCreatureRun("4")), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto rows = run.OfType("lives");
  auto rowAt = [&](long frame) {
    nlohmann::json last;
    for (auto& r : rows)
      if (r["frame"] == frame) last = r;
    return last;
  };
  const std::string green = "Round Bat Green", pink = "Round None Pink", lost = "None None Grey faceless";

  // Every hit: the row drops one icon in the same frame, and that icon pops.
  const auto hurt = run.OfType("hurt");
  ASSERT_GE(hurt.size(), 3u);
  for (auto& h : hurt) {
    if (h["gameOver"] == true) continue;
    const auto row = rowAt(h["frame"]);
    ASSERT_FALSE(row.is_null()) << "no redraw at the hit of frame " << h["frame"];
    EXPECT_EQ(row["lives"], h["numLives"]);
    EXPECT_EQ(row["popped"], 1);
    const auto icons = Split(row["icons"]);
    // With no life left, the first icon keeps the look: the last chance.
    const int inLook = std::max(h["numLives"].get<int>(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(icons[i] == lost, i >= inLook) << row.dump();
    EXPECT_EQ(row["lastChance"], h["numLives"] == 0) << row.dump();
  }
  EXPECT_EQ(Split(rowAt(hurt[1]["frame"])["icons"]), (std::vector<std::string>{green, green, green, lost, lost}));
  // The hit with no life left ends the game, and with it the last chance: the whole row is grey.
  ASSERT_EQ(hurt.back()["gameOver"], true);
  const auto& last = rows.back();
  EXPECT_GE(last["frame"].get<long>(), hurt.back()["frame"].get<long>());
  EXPECT_EQ(last["lastChance"], false);
  EXPECT_EQ(Split(last["icons"]), std::vector<std::string>(5, lost));

  // The first eat: the icons take the new look in the frame the player does, lost ones stay grey.
  long newLookAt = -1;
  for (auto& l : run.OfType("look"))
    if (l["name"] == "Player" && l["look"] == pink) {
      newLookAt = l["frame"];
      break;
    }
  ASSERT_GT(newLookAt, hurt[1]["frame"].get<long>());
  EXPECT_EQ(Split(rowAt(newLookAt)["icons"]), (std::vector<std::string>{pink, pink, pink, lost, lost}));
  EXPECT_EQ(rowAt(newLookAt)["popped"], 0);

  // The score follows the eats of the run; the panel shows it and the best, which is stored.
  const auto eaten = run.OfType("eaten");
  const auto scores = run.OfType("score");
  ASSERT_EQ(scores.size(), eaten.size() + 1);
  EXPECT_EQ(scores.front()["text"], "Score: 0");
  EXPECT_EQ(scores.back()["text"], "Score: " + std::to_string(eaten.size()));
  const auto panel = run.OfType("gameOverPanel");
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(panel[0]["score"], eaten.size());
  EXPECT_EQ(panel[0]["best"], eaten.size());
  EXPECT_EQ(panel[0]["newBest"], true);
  std::vector<nlohmann::json> best;
  for (auto& s : run.OfType("setting"))
    if (s["key"] == "bestScore") best.push_back(s);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0]["value"], eaten.size());
}

TEST(HudScenario, TheDeviceConnectingSoundsOnceAndRunSoundsFollowTheSoundSwitch) {
  auto sounds = [](const HeadlessRun& run, const std::string& clip) {
    int n = 0;
    for (auto& s : run.OfType("sound")) n += s["clip"] == clip;
    return n;
  };
  HeadlessRun run("hud-sounds");
  // Play again reloads the scene; the device stays connected, which is no news.
  run.Script(R"({"steps": [{"frame": 3, "press": "Tab"}, {"frame": 300, "call": "GameState/GameState.GameOver"},)"
             R"({"frame": 320, "press": "Tab"}]})");
  ASSERT_EQ(run.Run({"--frames", "400", "--device", "sim:noise=off"}), 0) << run.Stderr();
  EXPECT_EQ(sounds(run, "sounds/connected.wav"), 1);
  EXPECT_EQ(sounds(run, "sounds/run_start.wav"), 1);
  EXPECT_EQ(sounds(run, "sounds/game_over.wav"), 1);

  HeadlessRun quiet("hud-sounds-off");
  { std::ofstream(quiet.Path("settings.json")) << R"({"soundEnabled": 0, "launched": 1})"; }
  quiet.Script(R"({"steps": [{"frame": 3, "press": "Tab"}, {"frame": 300, "call": "GameState/GameState.GameOver"}]})");
  ASSERT_EQ(quiet.Run({"--frames", "320", "--device", "sim:noise=off"}), 0) << quiet.Stderr();
  EXPECT_GT(quiet.OfType("device").size(), 0u);
  EXPECT_EQ(sounds(quiet, "sounds/connected.wav"), 0);
  EXPECT_EQ(sounds(quiet, "sounds/run_start.wav"), 0);
  EXPECT_EQ(sounds(quiet, "sounds/game_over.wav"), 0);
}

}  // namespace
