// A whole run through the headless runner: creatures walk in, one the player may eat is
// eaten, one it may not costs a life; read from the trace.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

TEST(EatAndHurtScenario, AnEdibleCreatureIsEatenAndAnotherCostsALife) {
  HeadlessRun run("eat-and-hurt");
  run.Script(R"({"steps": [{"frame": 2, "press": "Tab"}]})");
  // The player starts Round/None/Pink and never jumps: a Round Pink creature is always
  // edible, a Horns Bat Grey one never is. The stages would bring their own creatures: one
  // stage with these two, at the pace of the start.
  const std::string two = R"([{"option": "templates/creatures/round_none_pink.json", "weight": 1},)"
                          R"({"option": "templates/creatures/horns_bat_grey.json", "weight": 1}])";
  ASSERT_EQ(run.Run({"--frames", "1500", "--seed", "20240611", "--device", "none", "--set",
                     "NpcSpawner/NpcSpawner.npcOptions=" + two, "--set",
                     R"(GameState/GameProgress.progressStates=[{"endNumEaten": 0, "endTimeScale": 1},)"
                     R"({"endNumEaten": 100, "maxTime": 0, "endTimeScale": 1, "creatures": )" + two + "}]",
                     "--set", R"(NpcSpawner/NpcSpawner.spawnPeriod={"minimum": 2, "maximum": 2})"}),
            0)
      << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto spawns = run.OfType("spawn");
  ASSERT_GE(spawns.size(), 6u);
  // The first timed spawn comes a second after the tutorial (to within a frame's rounding).
  EXPECT_NEAR(spawns[0]["frame"].get<long>(), 2 + 60, 1);
  EXPECT_EQ(spawns[0]["x"], 13.0);
  EXPECT_EQ(spawns[0]["y"], -3.0);

  const auto eaten = run.OfType("eaten");
  const auto hurt = run.OfType("hurt");
  ASSERT_FALSE(eaten.empty());
  ASSERT_FALSE(hurt.empty());
  for (auto& e : eaten) EXPECT_EQ(e["look"], "Round None Pink");
  for (auto& h : hurt) EXPECT_EQ(h["look"], "Horns Bat Grey");

  // Every eat counts, and the eaten creature goes only after its poof, some frames later.
  const long eatenAt = eaten[0]["frame"];
  EXPECT_EQ(run.Find("counter", "timesEaten", 1).at(0)["frame"], eatenAt);
  long goneAt = -1;
  for (auto& d : run.OfType("destroyed"))
    if (d["name"] == eaten[0]["name"] && d["frame"] >= eatenAt) {
      goneAt = d["frame"];
      break;
    }
  EXPECT_GT(goneAt, eatenAt + 10);
  EXPECT_LT(goneAt, eatenAt + 60);

  // The first hit costs a life; the lives event carries the new count.
  const long hurtAt = hurt[0]["frame"];
  EXPECT_EQ(hurt[0]["numLives"], 4);
  EXPECT_EQ(run.Find("counter", "numLives", 4).at(0)["frame"], hurtAt);
}

}  // namespace
