#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/creatures/npc_spawner.h"
#include "game/flow/game_difficulty.h"
#include "support/creature_fixture.h"
#include "support/game_fixture.h"

namespace {

using testing_support::GameFixture;

engine::Asset<engine::Template> Creature(const std::string& name) {
  return {"templates/" + name + ".json", testing_support::CreatureTemplate(name, {})};
}

game::ProgressState Stage(int endNumEaten, float maxTime, float endTimeScale, std::vector<std::string> creatures) {
  game::ProgressState s;
  s.endNumEaten = endNumEaten;
  s.maxTime = maxTime;
  s.endTimeScale = endTimeScale;
  for (auto& c : creatures) s.creatures.emplace_back(Creature(c), 1.0f);
  return s;
}

// The table of the examples: a start at 1.0, a stage to 10 eaten at 1.5, a last one to 25 at 2.0,
// with 60-second time ramps; frames of 0.1 s.
struct ProgressTest : ::testing::Test {
  GameFixture f{0.1};
  game::NpcSpawner* spawner = nullptr;
  std::vector<std::string> lines;

  void SetUp() override {
    f.progress->progressStates = {Stage(0, 0, 1.0f, {"start"}), Stage(10, 60, 1.5f, {"first"}),
                                  Stage(25, 60, 2.0f, {"second"})};
    spawner = &f.eng->scene().CreateObject("Spawner").AddComponent<game::NpcSpawner>();
    spawner->spawnPeriod = {1000, 1000};
    engine::SetLogSink([this](std::string_view l) { lines.emplace_back(l); });
    f.Begin();
  }
  void TearDown() override { engine::SetLogSink({}); }
  void Eat(int n) {
    for (int i = 0; i < n; ++i) f.state->IncrementTimesEaten();
  }
  std::string SpawnerSet() const {
    std::string s;
    for (auto& o : spawner->npcOptions) s += o.option.path;
    return s;
  }
};

TEST_F(ProgressTest, TheTutorialsEndEntersTheFirstStageAndTheCountRampRaisesTheScale) {
  Eat(3);  // during the tutorial: nothing
  EXPECT_EQ(f.progress->stageIndex, 0);
  f.state->CompleteTutorial(false);
  EXPECT_EQ(f.progress->stageIndex, 1);
  EXPECT_EQ(f.CountTrace("analytics", "GameProgress"), 1);
  EXPECT_EQ(SpawnerSet(), "templates/first.json");
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.0f);
  f.Step(50);  // 5 s of the time ramp: 1.0417
  Eat(5);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.25f);
  f.Step(10);  // the log writes the new scale within its second
  EXPECT_THAT(lines, ::testing::Contains("Time scale: 1.25"));
}

// The scale changes on every frame of a ramp; its line is written at most once a second,
// and at once when a stage is entered.
TEST_F(ProgressTest, TheTimeScaleLineIsWrittenOnceASecondAndAtEveryStage) {
  auto scaleLines = [&] {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Time scale: "); });
  };
  f.state->CompleteTutorial(true);
  EXPECT_THAT(lines, ::testing::Contains("Time scale: 1"));  // stage 1 entered
  lines.clear();
  f.Step(300);  // 30 s of a ramp that changes the scale on each of its 300 frames
  EXPECT_GE(scaleLines(), 29);
  EXPECT_LE(scaleLines(), 31);
  lines.clear();
  Eat(10);  // stage 2 at once, whenever the last line was written
  ASSERT_EQ(scaleLines(), 1);
  EXPECT_EQ(lines.back(), "Time scale: 1.5");
  lines.clear();
  f.state->Pause(true);
  f.Step(50);  // nothing changes in a pause: nothing to write
  EXPECT_EQ(scaleLines(), 0);
}

TEST_F(ProgressTest, TheTimeRampWinsWhenItIsAheadAndTheScaleNeverFalls) {
  f.state->CompleteTutorial(true);
  Eat(2);  // the count ramp alone: 1.1
  EXPECT_NEAR(f.eng->TimeScale(), 1.1f, 1e-5);
  f.Step(300);  // 30 s: the time ramp is at 1.25
  EXPECT_NEAR(f.eng->TimeScale(), 1.25f, 1e-3);
  Eat(1);  // 1.15 by count does not lower it
  EXPECT_NEAR(f.eng->TimeScale(), 1.25f, 1e-3);
}

TEST_F(ProgressTest, TheStagesEndingCountEntersTheNextStageOnce) {
  f.state->CompleteTutorial(true);
  Eat(9);
  EXPECT_EQ(f.progress->stageIndex, 1);
  Eat(1);
  EXPECT_EQ(f.progress->stageIndex, 2);
  EXPECT_EQ(f.CountTrace("analytics", "GameProgress"), 2);
  EXPECT_EQ(SpawnerSet(), "templates/second.json");
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.5f);
  EXPECT_EQ(f.CountTrace("stage"), 2);
  f.Step(1);  // the stage's time ramp starts at the scale of the stage before: 1.5 holds
  EXPECT_NEAR(f.eng->TimeScale(), 1.5f, 1e-3);
  EXPECT_FLOAT_EQ(f.progress->stageTime, 0.1f);
}

TEST_F(ProgressTest, InTheLastStageEatingChangesNothingAndTheTimeRampEndsAtItsScale) {
  f.state->CompleteTutorial(true);
  Eat(10);
  f.progress->stageTime = 0;
  const int progressEvents = f.CountTrace("analytics", "GameProgress");
  Eat(30);
  EXPECT_EQ(f.progress->stageIndex, 2);
  EXPECT_EQ(f.CountTrace("analytics", "GameProgress"), progressEvents);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.5f);
  f.Step(700);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 2.0f);
  EXPECT_FLOAT_EQ(f.progress->stageTime, 60.0f);
}

TEST_F(ProgressTest, PauseHoldsTheTimeRampAndGameOverStopsBothRamps) {
  f.state->CompleteTutorial(true);
  f.state->Pause(true);
  f.Step(100);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(f.progress->stageTime, 0.0f);
  f.state->Pause(false);
  f.Step(100);
  const float before = f.eng->TimeScale();
  EXPECT_GT(before, 1.0f);
  f.state->GameOver();
  f.state->Pause(false);
  Eat(12);
  f.Step(100);
  EXPECT_EQ(f.progress->stageIndex, 1);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), before);
}

// Tables the stage logic cannot run on: refused once at start, the time scale left alone.
TEST(ProgressTable, ABrokenTableIsRefusedAtStartAndTheTimeScaleStays) {
  const struct {
    std::vector<game::ProgressState> table;
    const char* message;
  } cases[] = {
      {{Stage(0, 0, 1.2f, {"a"})}, "GameProgress needs at least two progress states, found 1"},
      {{Stage(3, 0, 1.2f, {"a"}), Stage(10, 60, 1.5f, {"b"})},
       "GameProgress: the first progress state is the starting point and must end at 0 eaten, not 3"},
  };
  for (const auto& c : cases) {
    GameFixture f{0.1};
    f.progress->progressStates = c.table;
    f.Begin();
    f.state->CompleteTutorial(true);
    for (int i = 0; i < 12; ++i) f.state->IncrementTimesEaten();
    f.Step(100);
    EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.2f) << c.message;
    EXPECT_EQ(f.CountTrace("error"), 1) << c.message;
    EXPECT_EQ(f.CountTrace("stage"), 0);
    EXPECT_EQ(f.eng->ErrorCount(), 1);
    EXPECT_EQ(f.progress->stageIndex, 0);
  }
}

TEST(ProgressTable, AStageWithoutCreaturesIsReportedAtStartAndKeepsTheCreaturesBefore) {
  GameFixture f{0.1};
  f.progress->progressStates = {Stage(0, 0, 1, {}), Stage(2, 10, 1.2f, {"first"}), Stage(4, 10, 1.4f, {}),
                                Stage(6, 10, 1.6f, {"third"})};
  auto& spawner = f.eng->scene().CreateObject("Spawner").AddComponent<game::NpcSpawner>();
  std::vector<std::string> lines;
  engine::SetLogSink([&](std::string_view l) { lines.emplace_back(l); });
  f.Begin();
  EXPECT_THAT(lines, ::testing::Contains("GameProgress: progress state 2 has no creatures to spawn; the creatures of "
                                         "the stage before it go on"));
  f.state->CompleteTutorial(true);
  for (int i = 0; i < 2; ++i) f.state->IncrementTimesEaten();
  engine::SetLogSink({});
  EXPECT_EQ(f.progress->stageIndex, 2);
  ASSERT_EQ(spawner.npcOptions.size(), 1u);
  EXPECT_EQ(spawner.npcOptions[0].option.path, "templates/first.json");
  f.Step(200);  // timed spawns go on from the kept set
  EXPECT_EQ(f.CountTrace("error"), 0);
}

TEST(ProgressTable, WithoutAProgressTheGameStateLeavesTheTimeScale) {
  GameFixture f;
  f.eng->scene().Destroy(*f.progress);
  f.eng->SetTimeScale(0.7f);
  f.Begin();
  f.state->Restart();
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 0.7f);
}

// The shipped game's table: a start and at least four stages of the eight looks, getting faster.
TEST(ProgressTable, TheShippedTableRampsUpToAboutOnePointEight) {
  std::ifstream in(std::string(CHOMP_ASSET_DIR) + "/scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  nlohmann::json table;
  for (auto& o : scene["objects"])
    for (auto& c : o.value("components", nlohmann::json::array()))
      if (c["type"] == "GameProgress") table = c["progressStates"];
  ASSERT_GE(table.size(), 5u);
  EXPECT_LE(table[0]["endNumEaten"].get<int>(), 0);
  for (std::size_t i = 1; i < table.size(); ++i) {
    EXPECT_GT(table[i]["endTimeScale"].get<float>(), table[i - 1]["endTimeScale"].get<float>());
    if (i + 1 < table.size()) {
      EXPECT_GT(table[i + 1]["endNumEaten"].get<int>(), table[i]["endNumEaten"].get<int>());
    }
    EXPECT_FALSE(table[i]["creatures"].empty());
  }
  EXPECT_NEAR(table.back()["endTimeScale"].get<float>(), 1.8f, 0.05f);
}

struct DifficultyTest : ::testing::Test {
  GameFixture f{0.1};
  game::GameDifficulty* difficulty = nullptr;
  void SetUp() override {
    difficulty = &f.eng->scene().CreateObject("Difficulty").AddComponent<game::GameDifficulty>();
    f.Begin();
  }
};

TEST_F(DifficultyTest, TheRampRunsOnRealTimeThroughPausesToItsEndAndStops) {
  std::vector<std::string> lines;
  engine::SetLogSink([&](std::string_view l) {
    if (l.starts_with("TimeScale: ")) lines.emplace_back(l);
  });
  f.Step(50);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.0f);  // not before the tutorial's end
  f.state->CompleteTutorial(true);
  f.state->Pause(true);  // pausing does not stop it
  f.Step(450);
  EXPECT_NEAR(f.eng->TimeScale(), 2.0f, 1e-3);
  f.Step(451);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 3.0f);
  EXPECT_LT(difficulty->timeRemaining, 0.0f);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "TimeScale: 3");
  const std::size_t written = lines.size();
  f.eng->SetTimeScale(1.3f);
  f.Step(10);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.3f);  // the ramp is over: it no longer writes
  EXPECT_EQ(lines.size(), written);
  engine::SetLogSink({});
}

TEST_F(DifficultyTest, AfterGameOverTheScaleStays) {
  f.state->CompleteTutorial(true);
  f.Step(100);
  const float at = f.eng->TimeScale();
  f.state->GameOver();
  f.Step(100);
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), at);
}

}  // namespace
