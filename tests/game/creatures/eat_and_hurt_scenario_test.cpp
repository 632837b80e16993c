// A whole run through the headless runner: creatures walk in, one the player may eat is
// eaten, one it may not costs a life; read from the trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
  // Beyond the right edge of the view (half-width 13.33), creature and all.
  EXPECT_NEAR(spawns[0]["x"].get<double>(), 7.5 * 16 / 9 + 1.3, 1e-3);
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

namespace {

// The eat read from outside: jumping off, the eating sound, the state that ends the eat,
// jumping on again and the player in the eaten look, in that order.
TEST(EatAndHurtScenario, TheEatRunsThroughTheStateMachineToTheNewLook) {
  HeadlessRun run("eat-through-machine");
  run.Script(R"({"steps": [{"frame": 2, "press": "Tab"}]})");
  ASSERT_EQ(run.Run({"--frames", "700", "--seed", "7", "--device", "none", "--set",
                     R"(Player/Player.combinationType={"earType": "Round", "wingType": "Bat", "colorType": "Green"})",
                     "--set",
                     R"(NpcSpawner/NpcSpawner.npcOptions=[{"option": "templates/creatures/round_none_pink.json", "weight": 1}])",
                     // The stages bring their own creatures: one stage of the same creature.
                     "--set",
                     R"(GameState/GameProgress.progressStates=[{"endNumEaten": 0, "endTimeScale": 1},)"
                     R"({"endNumEaten": 100, "maxTime": 0, "endTimeScale": 1, "creatures": )"
                     R"([{"option": "templates/creatures/round_none_pink.json", "weight": 1}]}])"}),
            0)
      << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto& trace = run.Trace();
  std::size_t i = 0;
  while (i < trace.size() && trace[i].value("type", "") != "eaten") ++i;
  ASSERT_LT(i, trace.size()) << "nothing was eaten";
  const long eatenAt = trace[i]["frame"];
  auto is = [](const nlohmann::json& r, const char* type, const char* key, const nlohmann::json& value) {
    return r.value("type", "") == type && r.contains(key) && r[key] == value;
  };
  struct Mark {
    const char* what;
    std::function<bool(const nlohmann::json&)> test;
  };
  const Mark marks[] = {
      {"jumpEnabled false", [&](auto& r) { return is(r, "flag", "name", "jumpEnabled") && r["value"] == false; }},
      {"the eating sound", [&](auto& r) { return is(r, "sound", "clip", "sounds/eat.wav") && r["source"] == "Player"; }},
      {"the state that ends the eat", [&](auto& r) { return is(r, "state", "state", "EatEnd") && r["object"] == "Player"; }},
      {"jumpEnabled true", [&](auto& r) { return is(r, "flag", "name", "jumpEnabled") && r["value"] == true; }},
      {"the new look", [&](auto& r) { return is(r, "look", "look", "Round None Pink") && r["name"] == "Player"; }},
  };
  std::vector<long> frames;
  for (const Mark& m : marks) {
    while (i < trace.size() && !m.test(trace[i])) ++i;
    ASSERT_LT(i, trace.size()) << m.what << " does not follow in order";
    frames.push_back(trace[i]["frame"]);
  }
  EXPECT_EQ(frames[0], eatenAt);
  // The machine's eat states last half a second; the eat ends within a frame of that.
  EXPECT_NEAR(frames[2] - eatenAt, 31, 1);
  EXPECT_EQ(frames[4], frames[2]);
}

}  // namespace

namespace {

// Creatures walk in from beyond the right edge of the view and are removed beyond its
// left edge, whatever the frame's shape: the edges come from the camera (half-height
// 7.5, and never narrower than 16:9 shows), the creature's reach (1.3 to its left, 2.3 to
// its right) from the scene.
TEST(EatAndHurtScenario, CreaturesEnterAndLeaveBeyondTheViewsEdges) {
  struct Case {
    const char* size;
    double halfWidth;
  };
  for (const Case& c : {Case{"1280x720", 7.5 * 16 / 9}, Case{"1920x720", 7.5 * 1920 / 720}, Case{"1024x768", 7.5 * 16 / 9}}) {
    SCOPED_TRACE(c.size);
    HeadlessRun run("edges");
    run.Script(R"({"steps": [{"frame": 2, "press": "Tab"}]})");
    // One creature that is never eaten, at a steady pace.
    const std::string grey = R"([{"option": "templates/creatures/horns_bat_grey.json", "weight": 1}])";
    ASSERT_EQ(run.Run({"--frames", "400", "--device", "none", "--size", c.size, "--set",
                       "GameState/GameState.npcWalkSpeed=12", "--set",
                       R"(NpcSpawner/NpcSpawner.spawnPeriod={"minimum": 10, "maximum": 10})", "--set",
                       R"(GameState/GameProgress.progressStates=[{"endNumEaten": 0, "endTimeScale": 1},)"
                       R"({"endNumEaten": 100, "maxTime": 0, "endTimeScale": 1, "creatures": )" + grey + "}]"}),
              0)
        << run.Stderr();
    const double enter = c.halfWidth + 1.3, leave = -c.halfWidth - 2.3;
    const auto spawns = run.OfType("spawn");
    ASSERT_FALSE(spawns.empty());
    EXPECT_NEAR(spawns[0]["x"].get<double>(), enter, 1e-3);
    // Removed in the first frame that takes it past the line: 12 units a second, 1/60 s frames.
    long gone = -1;
    for (auto& d : run.OfType("destroyed"))
      if (d["name"] == spawns[0]["template"]) gone = d["frame"];
    ASSERT_GE(gone, 0) << "never removed";
    const double frames = (enter - leave) / 12 * 60;
    EXPECT_NEAR(gone - spawns[0]["frame"].get<long>(), frames, 1.5);
  }
}

}  // namespace
