/*
 * Checks how game events become analytics calls and play-history records. The fixtures put
 * recording doubles behind the engine's service and history interfaces, drive the game state
 * through the tutorial, counters, pause and game over, then compare the recorded calls in order.
 * Doubles are installed before Begin, because enabling events and starting the recorder belong to
 * the scene's start. Several tests destroy the engine on purpose, since its teardown sends a last
 * event, flushes and closes an open session. The queue test needs no game and calls the queued
 * service directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/analytics/queued_analytics.h"
#include "engine/settings/json_settings.h"
#include "game/analytics/session_recorder.h"
#include "support/game_fixture.h"

namespace {

using testing_support::GameFixture;

// Records every call; answers `answer` to sends and flushes.
class RecordingService : public engine::AnalyticsService {
 public:
  std::vector<std::string> calls;
  // Filled even when `answer` is a failure, so a test sees what was attempted, not just what was
  // accepted.
  std::vector<std::pair<std::string, std::string>> sent;  // name, "Key=value,..."
  int flushes = 0;
  engine::AnalyticsResult answer = engine::AnalyticsResult::Ok;
  engine::AnalyticsResult flushAnswer = engine::AnalyticsResult::Ok;

  engine::AnalyticsResult EnableCustomEvent(std::string_view name, bool) override {
    calls.push_back("enable " + std::string(name));
    return engine::AnalyticsResult::Ok;
  }
  engine::AnalyticsResult SendCustomEvent(std::string_view name, const engine::AnalyticsParameters& p) override {
    std::string text;
    for (auto& e : p) {
      if (!text.empty()) text += ",";
      // Flattens the parameters in iteration order, so the expected strings also pin the order in
      // which the game sets them.
      text += std::string(e.Key()) + "=" +
              (e.value.kind == engine::AnalyticsValue::Kind::Bool ? (e.value.value ? "true" : "false")
                                                                   : std::to_string(e.value.value));
    }
    calls.push_back("send " + std::string(name));
    sent.emplace_back(name, text);
    return answer;
  }
  engine::AnalyticsResult Flush() override {
    ++flushes;
    return flushAnswer;
  }
  std::string_view Description() const override { return "recording"; }
};

// The tests share ownership of the service with the engine, so its records can still be read after
// `f.eng.reset()`.
struct AnalyticsTest : ::testing::Test {
  GameFixture f;
  std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
  std::vector<std::string> lines;
  void SetUp() override {
    engine::InstallAnalytics(*f.eng, service);
    // Set before Begin, because the tag becomes part of the event names that are enabled there:
    // GameOver turns into GameOver_b7.
    f.state->buildTag = "b7";
    engine::SetLogSink([this](std::string_view l) {
      if (l.starts_with("Analytics")) lines.emplace_back(l);
    });
  }
  // The sink captures `this`, so it has to be removed before the fixture goes away; otherwise a
  // later log line would write into a dead vector.
  void TearDown() override { engine::SetLogSink({}); }
};

TEST_F(AnalyticsTest, EventsCarryTheBuildTagAndTheCountersOfTheirMoment) {
  f.Begin();
  EXPECT_THAT(service->calls,
              ::testing::ElementsAre("enable GameStarted_b7", "enable GameOver_b7", "enable GameProgress_b7"));
  f.state->CompleteTutorial(true);
  // Three eats and one jump must appear as TimesEaten=3,TimesJumped=1, with the untouched counters
  // sent as 0 rather than left out.
  for (int i = 0; i < 3; ++i) f.state->IncrementTimesEaten();
  f.state->IncrementTimesJumped();
  f.state->GameOver();
  ASSERT_GE(service->sent.size(), 2u);
  EXPECT_EQ(service->sent.front(), std::make_pair(std::string("GameStarted_b7"), std::string("SkippedTutorial=true")));
  EXPECT_EQ(service->sent.back(),
            std::make_pair(std::string("GameOver_b7"),
                           std::string("TimesEaten=3,TimesJumped=1,TimesDoubleJumped=0,TimesFlew=0")));
  // Log lines use the short event name, while the service receives the name with the tag.
  EXPECT_THAT(lines, ::testing::Contains("Analytics Result (GameStarted): Ok"));
  EXPECT_THAT(lines, ::testing::Contains("Analytics Result (GameOver): Ok"));
  // The trace has the full name, the result and the parameters.
  EXPECT_EQ(f.CountTrace("analytics", "GameOver"), 1);
}

TEST_F(AnalyticsTest, TheTeardownSendsTheLastFramesCountersThenFlushes) {
  f.Begin();
  f.state->CompleteTutorial(false);
  f.state->IncrementTimesFlew();
  f.Step();  // the snapshot: 1 flight
  // This second flight comes after the last frame, so the teardown event must still report
  // TimesFlew=1.
  f.state->IncrementTimesFlew();
  service->flushAnswer = engine::AnalyticsResult::StorageError;
  // Stepped frames flush as well, so the teardown's single flush is measured against the count so
  // far.
  const int flushes = service->flushes;
  f.eng.reset();
  EXPECT_EQ(service->sent.back(),
            std::make_pair(std::string("GameDestroyed_b7"),
                           std::string("TimesEaten=0,TimesJumped=0,TimesDoubleJumped=0,TimesFlew=1")));
  EXPECT_EQ(service->calls.back(), "send GameDestroyed_b7");
  EXPECT_EQ(service->flushes, flushes + 1);
  // A send that was queued but could not be written is not reported as Ok.
  EXPECT_EQ(lines.back(), "Analytics Result (GameDestroyed): StorageError");
}

TEST_F(AnalyticsTest, DestroyedBeforeItsFirstFrameTheTeardownHasNoParameters) {
  // The scene is finished but no frame runs, so there is no counter snapshot to send and the
  // parameters stay empty.
  f.eng->scene().EndBuild();
  f.eng.reset();
  ASSERT_EQ(service->sent.size(), 1u);
  EXPECT_EQ(service->sent[0], std::make_pair(std::string("GameDestroyed_b7"), std::string()));
}

TEST_F(AnalyticsTest, SwitchedOffNothingIsEnabledSentOrLoggedButFramesStillFlush) {
  // Switched off before Begin; afterwards the enable calls would already have been recorded.
  engine::ReadSettings(*f.analytics, nlohmann::json{{"sendAnalytics", false}}, "test", "", nullptr, nullptr);
  f.Begin();
  f.state->CompleteTutorial(true);
  f.state->GameOver();
  f.Step(3);
  f.eng.reset();
  EXPECT_TRUE(service->calls.empty());
  EXPECT_TRUE(lines.empty());
  // Three stepped frames plus the teardown give four.
  EXPECT_EQ(service->flushes, 4);
}

// The shared part of the real services: checks, switched-off events, a bounded queue.
class CountingQueue : public engine::QueuedAnalyticsService {
 public:
  using QueuedAnalyticsService::QueuedAnalyticsService;
  std::vector<std::size_t> writes;
  engine::AnalyticsResult next = engine::AnalyticsResult::Ok;
  std::string_view Description() const override { return "counting"; }

 protected:
  engine::AnalyticsResult Write(std::span<const engine::QueuedAnalyticsEvent> events) override {
    // Recorded before the result is known, so a failed batch and its retry both show up in
    // `writes`.
    writes.push_back(events.size());
    return next;
  }
};

TEST(AnalyticsQueue, ChecksNamesDictionariesAndSwitchedOffEvents) {
  using R = engine::AnalyticsResult;
  // The queue holds three events. The accepted "Off" event further down takes the first place and
  // two "E" events take the others, so the next "E" gets QueueFull. Refused sends take no place.
  CountingQueue q({}, 3);
  engine::AnalyticsParameters p;
  EXPECT_TRUE(p.Set("TimesEaten", 1));
  EXPECT_TRUE(p.Set("TimesEaten", 2));  // replaced, not added
  EXPECT_EQ(p.Size(), 1u);
  EXPECT_EQ(q.SendCustomEvent("", p), R::InvalidName);
  EXPECT_EQ(q.SendCustomEvent(std::string(101, 'x'), p), R::InvalidName);
  EXPECT_EQ(q.SendCustomEvent("Line\nbreak", p), R::InvalidName);
  EXPECT_EQ(q.EnableCustomEvent("Off", false), R::Ok);
  // Switching an event off makes its sends fail with NotEnabled until it is enabled again; the
  // name itself stays valid.
  EXPECT_EQ(q.SendCustomEvent("Off", p), R::NotEnabled);
  EXPECT_EQ(q.EnableCustomEvent("Off"), R::Ok);
  EXPECT_EQ(q.SendCustomEvent("Off", p), R::Ok);

  engine::AnalyticsParameters bad;
  EXPECT_FALSE(bad.Set("has space", 1));
  // The refused key is not forgotten: the whole dictionary is turned down at the send instead of
  // going out with an entry missing.
  EXPECT_EQ(q.SendCustomEvent("E", bad), R::TooManyParameters);
  engine::AnalyticsParameters full;
  // Nine entries are one too many. The size stops at the limit, yet the overflow is remembered and
  // the send is refused rather than shortened.
  for (int i = 0; i < 9; ++i) full.Set("K" + std::to_string(i), i);
  EXPECT_EQ(full.Size(), engine::AnalyticsParameters::kMaxEntries);
  EXPECT_EQ(q.SendCustomEvent("E", full), R::TooManyParameters);

  EXPECT_EQ(q.SendCustomEvent("E", p), R::Ok);
  EXPECT_EQ(q.SendCustomEvent("E", p), R::Ok);
  EXPECT_EQ(q.SendCustomEvent("E", p), R::QueueFull);
  // A failed write keeps the events for the next flush; an empty queue writes nothing.
  q.next = R::StorageError;
  EXPECT_EQ(q.Flush(), R::StorageError);
  q.next = R::Ok;
  EXPECT_EQ(q.Flush(), R::Ok);
  EXPECT_EQ(q.Flush(), R::Ok);
  // The failed flush and the retry each wrote all three events; the third flush found nothing and
  // did not call Write.
  EXPECT_THAT(q.writes, ::testing::ElementsAre(3u, 3u));
}

// Sessions as the history sees them.
class RecordingHistory : public game::PlayHistory {
 public:
  std::vector<std::string> calls;
  std::vector<game::SessionRecord> ended;
  std::int64_t BeginSession(const game::SessionRecord&) override {
    calls.push_back("begin");
    // The id is the number of calls so far, including this one. A first session gets 1; after
    // "begin", "end 1" the next begin is the third call and gets 3.
    return static_cast<std::int64_t>(calls.size());
  }
  void EndSession(std::int64_t id, const game::SessionRecord& s) override {
    calls.push_back("end " + std::to_string(id));
    ended.push_back(s);
  }
};

struct SessionTest : ::testing::Test {
  // Frames of 0.1 s, so ten steps are one second of play.
  GameFixture f{0.1};
  std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
  void SetUp() override {
    game::InstallHistory(*f.eng, history);
    f.state->gameObject().AddComponent<game::SessionRecorder>();
    f.Begin();
  }
};

TEST_F(SessionTest, AScoredRunIsASessionFromTheTutorialsEndToGameOver) {
  f.Step(20);  // the tutorial is no session
  EXPECT_TRUE(history->calls.empty());
  f.state->CompleteTutorial(true);
  for (int i = 0; i < 4; ++i) f.state->IncrementTimesEaten();
  f.state->IncrementTimesDoubleJumped();
  f.Step(10);  // 1 s of play
  f.state->Pause(true);
  // Five seconds that must not reach secondsPlayed: the expected 2.0 is the ten frames before the
  // pause and the ten after it, with about one frame of tolerance.
  f.Step(50);  // paused: not played
  f.state->Pause(false);
  f.Step(10);
  f.state->GameOver();
  f.Step(5);
  // GameOver has already closed the session, so neither the later frames nor the teardown may end
  // it again.
  f.eng.reset();
  ASSERT_THAT(history->calls, ::testing::ElementsAre("begin", "end 1"));
  const game::SessionRecord& s = history->ended[0];
  EXPECT_EQ(s.score, 4);
  EXPECT_EQ(s.timesDoubleJumped, 1);
  EXPECT_EQ(s.stageReached, 1);
  EXPECT_NEAR(s.secondsPlayed, 2.0, 0.11);
  EXPECT_FALSE(s.squeezes);  // no device
  EXPECT_FALSE(s.peakPercent);
}

TEST_F(SessionTest, TheSceneEndingEndsAnOpenRunAndANewTutorialEndStartsAnother) {
  f.state->CompleteTutorial(true);
  f.state->IncrementTimesEaten();
  f.Step();
  // No GameOver came before this, so the open run is ended first and a new one begun. Its score
  // starts afresh: 2, not 3.
  f.state->CompleteTutorial(false);
  f.state->IncrementTimesEaten();
  f.state->IncrementTimesEaten();
  f.Step();
  f.eng.reset();
  ASSERT_THAT(history->calls, ::testing::ElementsAre("begin", "end 1", "begin", "end 3"));
  EXPECT_EQ(history->ended[0].score, 1);
  EXPECT_EQ(history->ended[1].score, 2);
}

}  // namespace
