/*
 * Checks the bookkeeping of a run: lives, counters, pause, game over, the end of the tutorial and
 * the jump flag. Each test builds a GameFixture, puts in place what must exist at the start, calls
 * Begin and then drives GameState directly. Results are read from its getters, from the values its
 * subscribers hear and from the fixture's trace. Subscriptions are kept in variables for as long
 * as events are expected. Log settings belong to the whole process, so the test that changes them
 * puts them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/settings/json_settings.h"
#include "game/creatures/npc_spawner.h"
#include "support/game_fixture.h"

namespace {

using testing_support::GameFixture;

struct GameStateTest : ::testing::Test {
  GameFixture f;
  std::vector<int> lives;
  // Declared last and so destroyed first, before the vector its callback writes to and before the
  // engine.
  game::CountSubscription livesSub;
  void SetUp() override {
    f.Begin();
    livesSub = f.state->SubscribeLifeChanged([this](int v) { lives.push_back(v); });
  }
};

TEST_F(GameStateTest, LosingLivesCountsDownThenEndsTheGame) {
  EXPECT_EQ(f.state->numLives(), 5);
  // Five losses take the lives from 5 to 0 and the game still goes on. Only a sixth loss, made at
  // 0, ends it.
  for (int i = 0; i < 5; ++i) f.state->LoseLife();
  EXPECT_THAT(lives, ::testing::ElementsAre(4, 3, 2, 1, 0));
  EXPECT_FALSE(f.state->gameOver());
  f.state->LoseLife();
  EXPECT_THAT(lives, ::testing::ElementsAre(4, 3, 2, 1, 0));  // nothing raised
  EXPECT_EQ(f.state->numLives(), 0);
  EXPECT_TRUE(f.state->gameOver());
  EXPECT_TRUE(f.state->paused());
  EXPECT_EQ(f.CountTrace("analytics", "GameOver"), 1);
}

TEST_F(GameStateTest, GainLifeIsCappedAtMaxLives) {
  // The lives start at the maximum of 5, so this gain changes nothing and raises no event.
  f.state->GainLife();
  EXPECT_TRUE(lives.empty());
  f.state->LoseLife();
  f.state->GainLife();
  EXPECT_THAT(lives, ::testing::ElementsAre(4, 5));
}

TEST_F(GameStateTest, ProgressIsReportedAtMultiplesOfTheIntervalFromTheMinimum) {
  std::vector<int> reportedAt;
  for (int n = 1; n <= 100; ++n) {
    // Comparing the number of records before and after each step shows which count caused a
    // report. Reports come at 50, 75 and 100; 25 is a multiple of the interval too but lies below
    // the minimum.
    const int before = f.CountTrace("analytics", "GameProgress");
    f.state->IncrementTimesEaten();
    if (f.CountTrace("analytics", "GameProgress") > before) reportedAt.push_back(n);
  }
  EXPECT_THAT(reportedAt, ::testing::ElementsAre(50, 75, 100));
}

TEST_F(GameStateTest, PauseLeavesTheTimeScaleAndGameOverTwiceReportsTwice) {
  // An unusual scale, so that a pause which set it to 0 or back to 1 would show.
  f.eng->SetTimeScale(1.7f);
  f.state->Pause(true);
  EXPECT_TRUE(f.state->paused());
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 1.7f);
  f.state->Pause(false);
  f.state->GameOver();
  f.state->GameOver();
  EXPECT_TRUE(f.state->paused());
  EXPECT_EQ(f.CountTrace("analytics", "GameOver"), 2);
}

TEST(GameStateTutorial, CompleteTutorialClearsCreaturesAndResetsTheRun) {
  GameFixture f;
  auto& spawnerObject = f.eng->scene().CreateObject("Spawner");
  spawnerObject.AddComponent<game::NpcSpawner>();
  f.eng->scene().CreateObject("creature 1", &spawnerObject);
  f.eng->scene().CreateObject("creature 2", &spawnerObject);
  auto& hint = f.eng->scene().CreateObject("Hint");
  f.state->objectsToHide.push_back(hint.ToRef());
  f.Begin();
  // Gives the reset something to undo. The subscriptions are made afterwards, so these changes do
  // not appear in the list.
  f.state->LoseLife();
  f.state->IncrementTimesEaten();
  f.state->IncrementTimesJumped();

  std::vector<std::string> seen;
  // Each callback also notes whether the tutorial counts as complete at that moment, which makes
  // the order inside CompleteTutorial visible.
  auto a = f.state->SubscribeLifeChanged([&](int v) {
    seen.push_back("lives " + std::to_string(v) + (f.state->tutorialComplete() ? " done" : " tutorial"));
  });
  auto b = f.state->SubscribeTimesEaten([&](int v) {
    seen.push_back("eaten " + std::to_string(v) + (f.state->tutorialComplete() ? " done" : " tutorial"));
  });
  auto c = f.state->SubscribeTimesJumped([&](int v) { seen.push_back("jumped " + std::to_string(v)); });
  auto d = f.state->SubscribeTimesDoubleJumped([&](int v) { seen.push_back("doubled " + std::to_string(v)); });
  auto e = f.state->SubscribeTimesFlew([&](int v) { seen.push_back("flew " + std::to_string(v)); });

  f.state->CompleteTutorial(true);
  // Lives are restored while the tutorial still counts as running, and the counters are cleared
  // after it is marked complete. Double jumps and flights are announced although they were 0
  // already.
  EXPECT_THAT(seen, ::testing::ElementsAre("lives 5 tutorial", "eaten 0 done", "jumped 0", "doubled 0", "flew 0"));
  EXPECT_EQ(f.state->timesEaten() + f.state->timesJumped() + f.state->timesDoubleJumped() + f.state->timesFlew(), 0);
  EXPECT_TRUE(f.state->jumpEnabled);
  EXPECT_FALSE(hint.ActiveSelf());
  EXPECT_EQ(f.CountTrace("analytics", "GameStarted"), 1);
  // Destroyed creatures are swept away during a frame, so the spawner is checked after one.
  f.Step();
  EXPECT_TRUE(spawnerObject.children().empty());
}

TEST(GameStateLog, AllowLogFalseSilencesTheGame) {
  GameFixture f;
  // Read before Begin, so the setting is already in place when the game starts.
  engine::ReadSettings(*f.state, nlohmann::json{{"allowLog", false}}, "test", "", nullptr, nullptr);
  std::vector<std::string> lines;
  engine::SetLogSink([&](std::string_view l) { lines.emplace_back(l); });
  f.Begin();
  engine::Log("Time scale: 1");
  engine::SetLogSink({});
  EXPECT_TRUE(lines.empty());
  engine::SetLogEnabled(true);
}

TEST(GameStateWake, WakeTakesTheTimeScaleOfTheFirstProgressState) {
  GameFixture f;
  // Set before Begin, because the scale is taken from the table at the start.
  f.progress->progressStates[0].endTimeScale = 0.8f;
  f.Begin();
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 0.8f);
  // Moves the scale away from 0.8, so the last check passes only if Restart takes it from the
  // table again.
  f.eng->SetTimeScale(2.0f);
  f.state->Restart();
  EXPECT_FLOAT_EQ(f.eng->TimeScale(), 0.8f);
}

// A component that hears the lives through a subscription tied to itself.
struct LivesListener : engine::Component {
  std::vector<int> heard;
  // Runs after the value is recorded and lets a test act in the middle of an event.
  std::function<void(int)> also;
  game::CountSubscription subscription;
  void Listen(game::GameState& state) {
    subscription = state.SubscribeLifeChanged(*this, [this](int v) {
      heard.push_back(v);
      if (also) also(v);
    });
  }
};

TEST(GameStateEvents, AListenerDestroyedByAnEarlierOneIsNotCalled) {
  GameFixture f;
  f.Begin();
  auto& first = f.eng->scene().CreateObject("first").AddComponent<LivesListener>();
  auto& second = f.eng->scene().CreateObject("second").AddComponent<LivesListener>();
  auto& third = f.eng->scene().CreateObject("third").AddComponent<LivesListener>();
  first.Listen(*f.state);
  second.Listen(*f.state);
  third.Listen(*f.state);
  // The first listener subscribed first and is called first, so the second is destroyed before its
  // turn in the same event.
  first.also = [&](int) { f.eng->scene().Destroy(second.gameObject()); };

  f.state->LoseLife();
  EXPECT_EQ(first.heard, std::vector<int>{4});
  EXPECT_TRUE(second.heard.empty()) << "destroyed during the event, so never called";
  EXPECT_EQ(third.heard, std::vector<int>{4});
  // The action refers to the second object, which is gone after the next frame, so it must not run
  // again.
  first.also = nullptr;

  // Swept away, its subscription released with it: later events go to the others only.
  f.Step();
  f.state->LoseLife();
  EXPECT_EQ(first.heard, (std::vector<int>{4, 3}));
  EXPECT_EQ(third.heard, (std::vector<int>{4, 3}));

  f.state->UnsubscribeLifeChanged(third.subscription);
  f.state->LoseLife();
  EXPECT_EQ(third.heard, (std::vector<int>{4, 3}));
}

TEST(GameStateFlags, JumpEnabledChangesAreTracedWhenTheyHappen) {
  GameFixture f;
  f.Begin();
  EXPECT_FALSE(f.state->jumpEnabled);
  f.state->SetJumpEnabled(true);
  EXPECT_TRUE(f.state->jumpEnabled);
  EXPECT_EQ(f.CountTrace("flag", "jumpEnabled"), 1) << "traced at once, not at the end of the frame";
  f.state->SetJumpEnabled(true);
  EXPECT_EQ(f.CountTrace("flag", "jumpEnabled"), 1) << "no change, no record";
  f.state->SetJumpEnabled(false);
  // Stops the test here on failure, so the lines below read a trace whose last record is the
  // change to false.
  ASSERT_EQ(f.CountTrace("flag", "jumpEnabled"), 2);
  EXPECT_EQ(f.trace.back().value, 0);
  EXPECT_EQ(f.trace.back().frame, f.eng->time().frameCount);
}

}  // namespace
