// Whole-game runs of a hand over minutes on the virtual device: a creeping baseline past
// what is followed, a tiring hand, squeezes that fall short of the jump. Each notice shows
// without pausing, is answered, is kept off the tutorial's first steps and by the switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

// A calibrated hand (relaxed 12000, clenched 42000: thresholds 19500 and 34500).
void Calibrated(HeadlessRun& run, bool noticesOn = true) {
  std::ofstream(run.Path("settings.json"))
      << R"({"relaxedLevel": 12000, "clenchedLevel": 42000, "releaseThreshold": 19500, "squeezeThreshold": 34500)"
      << (noticesOn ? "" : R"(, "handNotices": 0)") << "}";
}

// Tab ends the tutorial at frame 5; then a squeeze to `force` for 0.5 s every `every` frames.
std::string Squeezes(int force, int every, int until, bool skipTutorial = true) {
  std::string steps = R"({"frame": 1, "squeeze": 12000})";
  if (skipTutorial) steps += R"(, {"frame": 300, "press": "Tab"})";
  for (int f = 400; f < until; f += every)
    steps += R"(, {"frame": )" + std::to_string(f) + R"(, "squeeze": )" + std::to_string(force) +
             R"(}, {"frame": )" + std::to_string(f + 30) + R"(, "squeeze": 12000})";
  return steps;
}

std::vector<nlohmann::json> Shown(const HeadlessRun& run) {
  std::vector<nlohmann::json> out;
  for (auto& n : run.OfType("notice"))
    if (n["shown"] == true) out.push_back(n);
  return out;
}

// Paused within two seconds after `frame` (a game over later pauses too).
bool PausedAfter(const HeadlessRun& run, long frame) {
  return !run.Find("flag", "paused", true, frame, frame + 120).empty();
}

TEST(HandScenario, ARestLevelDriftingPastTheBoundAsksToCalibrateOnceWithoutPausing) {
  HeadlessRun run("hand-drift");
  Calibrated(run);
  // 5000 raw units a minute: past the bound of 10500 (0.35 of the span) after about 2.5 minutes.
  run.Script(R"({"steps": [)" + Squeezes(50000, 300, 10800) + "]}");
  ASSERT_EQ(run.Run({"--frames", "10800", "--seed", "1", "--device", "sim:noise=off,drift=5000", "--set",
                     "GameState/GameState.maxLives=99"}),
            0)
      << run.Stderr();
  const auto notices = Shown(run);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["kind"], "drift");
  EXPECT_EQ(notices[0]["text"], "The device's rest level has moved: calibrate?");
  EXPECT_FALSE(PausedAfter(run, notices[0]["frame"].get<long>())) << "a notice never pauses by itself";
  // Unanswered, it goes by itself.
  bool gone = false;
  for (auto& n : run.OfType("notice")) gone |= n["shown"] == false && n["answer"] == "timeout";
  EXPECT_TRUE(gone);
  // The rest level followed up to the bound, the thresholds with it; nothing of it stored.
  const auto rests = run.OfType("rest");
  ASSERT_FALSE(rests.empty());
  EXPECT_NEAR(rests.back()["rest"].get<double>(), 12000 + 10500, 1);
  EXPECT_NEAR(rests.back()["releaseThreshold"].get<double>(), 19500 + 10500, 5);
  EXPECT_EQ(rests.back()["following"], false);
  for (auto& s : run.OfType("setting"))
    if (s["key"] == "releaseThreshold") {
      EXPECT_EQ(s["value"], 19500.0) << "only the calibration is stored";
    }
}

TEST(HandScenario, ATiringHandIsAskedToRest) {
  HeadlessRun run("hand-fatigue");
  Calibrated(run);
  // 30 % of the squeeze's force lost a minute: peaks of 1.6 spans at the start, 0.9 after 1.5 minutes.
  run.Script(R"({"steps": [)" + Squeezes(60000, 180, 6600) + "]}");
  ASSERT_EQ(run.Run({"--frames", "6700", "--seed", "1", "--device", "sim:noise=off,fatigue=30", "--set",
                     "GameState/GameState.maxLives=99"}),
            0)
      << run.Stderr();
  const auto notices = Shown(run);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["kind"], "fatigue");
  EXPECT_EQ(notices[0]["text"], "Your squeezes are getting weaker: rest your hand?");
  const long at = notices[0]["frame"].get<long>();
  EXPECT_GT(at, 60 * 60) << "not within the first minute, the run's measure";
  EXPECT_FALSE(PausedAfter(run, at)) << "shown without a pause";
}

TEST(HandScenario, SqueezesShortOfTheJumpSuggestCalibratingButNotInTheTutorialNorWithTheSwitchOff) {
  const struct {
    const char* what;
    bool skipTutorial, noticesOn;
    const char* answer;  // the button pressed at frame 700
    std::size_t notices;
  } cases[] = {
      {"go on", true, true, "GoOnButton", 1},
      {"calibrate", true, true, "AcceptButton", 1},
      {"in the tutorial's first step", false, true, "GoOnButton", 0},
      {"switched off", true, false, "GoOnButton", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessRun run(std::string("hand-near-") + c.answer + (c.skipTutorial ? "-run" : "-tutorial") +
                    (c.noticesOn ? "" : "-off"));
    Calibrated(run, c.noticesOn);
    // Rises to 28000, past the release threshold and short of the squeeze threshold, every 2 s:
    // the third, at frame 640, makes three within 30 s.
    run.Script(R"({"steps": [)" + Squeezes(28000, 120, 1000, c.skipTutorial) +
               R"(, {"frame": 700, "click": "Menu/HandNotice/)" + c.answer + R"("}]})");
    ASSERT_EQ(run.Run({"--frames", "800", "--seed", "1", "--device", "sim:noise=off"}), 0) << run.Stderr();
    const auto notices = Shown(run);
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices == 0) continue;
    EXPECT_EQ(notices[0]["kind"], "nearMisses");
    EXPECT_EQ(notices[0]["text"], "Squeezes are not reaching the jump: calibrate?");
    const long at = notices[0]["frame"].get<long>();
    EXPECT_LT(at, 700);
    if (std::string(c.answer) == "GoOnButton") {
      bool answered = false;
      for (auto& n : run.OfType("notice")) answered |= n["shown"] == false && n["answer"] == "goOn";
      EXPECT_TRUE(answered) << "Go on closes it";
      EXPECT_FALSE(PausedAfter(run, at));
    } else {
      // The player's answer opens the calibration page, paused.
      EXPECT_TRUE(PausedAfter(run, 700));
      bool page = false;
      for (auto& p : run.OfType("page")) page |= p["name"] == "QuorvelMenu" && p["shown"] == true;
      EXPECT_TRUE(page);
    }
  }
}

}  // namespace
