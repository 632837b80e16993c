// Whole runs with analytics: the events and their results in the trace, the stages of the
// shipped table, and the history kept over two runs and exported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

// Frame 3 ends the tutorial and frame 30 ends the game. The ten frames left up to 40 give a late
// time-scale change room to show itself.
TEST(AnalyticsScenario, EventsStagesAndTheTeardownLineReachTheTrace) {
  HeadlessRun run("analytics-trace");
  run.Script(R"({"steps": [{"frame": 3, "press": "Tab"}, {"frame": 30, "call": "GameState/GameState.GameOver"}]})");
  ASSERT_EQ(run.Run({"--frames", "40", "--device", "none"}), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  // Each entry joins the event's full name and its result, so one ordered list checks names, order
  // and success together.
  std::vector<std::string> events;
  for (auto& a : run.OfType("analytics")) {
    events.push_back(a["fullName"].get<std::string>() + " " + a["result"].get<std::string>());
    if (a["event"] == "GameStarted") {
      EXPECT_EQ(a["SkippedTutorial"], true);
    }
    if (a["event"] == "GameOver") {
      EXPECT_EQ(a["TimesEaten"], 0);
    }
  }
  // ElementsAre wants these four and no others, in this order. GameDestroyed is sent during
  // teardown, so the trace must still be taking records then.
  EXPECT_THAT(events, ::testing::ElementsAre("GameStarted_desktop_dev Ok", "GameProgress_desktop_dev Ok",
                                             "GameOver_desktop_dev Ok", "GameDestroyed_desktop_dev Ok"));
  bool teardownLine = false;
  for (auto& l : run.OfType("log")) teardownLine = teardownLine || l["line"] == "Analytics Result (GameDestroyed): Ok";
  EXPECT_TRUE(teardownLine);

  // The tutorial's end enters the first stage with its creatures; no time-scale change after game over.
  const auto stages = run.OfType("stage");
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0]["frame"], 3);
  EXPECT_EQ(stages[0]["index"], 1);
  EXPECT_THAT(stages[0]["creatures"].get<std::string>(), ::testing::HasSubstr("round_none_pink"));
  for (auto& t : run.OfType("timeScale")) EXPECT_LE(t["frame"].get<long>(), 30);
  // Without this the loop above would pass on a trace holding no time-scale records at all. Play
  // lasts 27 frames, so more than 20 means a change on nearly each one.
  EXPECT_GT(run.OfType("timeScale").size(), 20u);

  // Headless runs keep the history in the trace.
  const auto sessions = run.OfType("session");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[1]["event"], "end");
  // Play counts from the tutorial's end, not from launch: frames 3 to 30 at 1/60 s make 0.45 s.
  // The tolerance of 0.02 forgives one frame (0.0167 s), while counting from frame 0 would give
  // 0.5 and fail.
  EXPECT_NEAR(sessions[1]["secondsPlayed"].get<double>(), 27.0 / 60, 0.02);
}

// The last record wins, as the counter is traced each time it is reported. A run that never
// reports it gives -1, which the caller's check for a score above 0 catches.
int LastScore(const HeadlessRun& run) {
  int score = -1;
  for (auto& r : run.OfType("counter"))
    if (r["name"] == "timesEaten") score = r["value"];
  return score;
}

// A file that cannot be opened gives no lines, and the newline at the end of a file adds no empty
// one, so the sizes checked below are the header plus the rows.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

TEST(HistoryScenario, TwoRunsExportAsTwoRowsWithTheirScores) {
  HeadlessRun run("history");
  // Every launch below names this same database, which is how separate processes come to share one
  // history.
  const std::string db = "store:" + run.Path("analytics.db");
  // Only creatures the player's first look eats, in every stage.
  const std::string pink = R"([{"option": "templates/creatures/round_none_pink.json", "weight": 1}])";
  // Both runs share the seed and all settings, so only the number of frames tells them apart and
  // the longer one can be expected to score more.
  const std::vector<std::string> common = {
      "--device", "none", "--analytics", db, "--seed", "7", "--set",
      R"(NpcSpawner/NpcSpawner.spawnPeriod={"minimum": 1.5, "maximum": 1.5})", "--set",
      R"(GameState/GameProgress.progressStates=[{"endNumEaten": 0, "endTimeScale": 1},)"
      R"({"endNumEaten": 100, "maxTime": 0, "endTimeScale": 1, "creatures": )" + pink + "}]"};
  run.Script(R"({"steps": [{"frame": 2, "press": "Tab"}]})");
  std::vector<int> scores;
  for (const char* frames : {"700", "1000"}) {
    std::vector<std::string> args = {"--frames", frames};
    args.insert(args.end(), common.begin(), common.end());
    ASSERT_EQ(run.Run(args), 0) << run.Stderr();
    scores.push_back(LastScore(run));
  }
  ASSERT_GT(scores[0], 0);
  // The scores must differ, or rows in the wrong order would still pass the comparisons with the
  // export and the history page.
  ASSERT_GT(scores[1], scores[0]);

  ASSERT_EQ(run.Run({"--export-history", run.Path("history.csv"), "--analytics", db}), 0) << run.Stderr();
  const auto lines = Lines(run.Path("history.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("id,started,ended,build,score,"));
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> cells;
    // The header is skipped with i + 1. Splitting at plain commas knows nothing of quoted cells,
    // which is enough for the first five columns read here.
    std::stringstream row(lines[static_cast<std::size_t>(i + 1)]);
    std::string cell;
    while (std::getline(row, cell, ',')) cells.push_back(cell);
    ASSERT_GE(cells.size(), 5u);
    EXPECT_EQ(cells[3], "desktop_dev");
    EXPECT_EQ(cells[4], std::to_string(scores[static_cast<std::size_t>(i)]));
    // The script never asks for a game over, so a run that just reaches its last frame must have
    // its end stored too.
    EXPECT_FALSE(cells[2].empty()) << "each run ended";
  }
  EXPECT_THAT(run.Stdout(), ::testing::HasSubstr("Wrote 2 runs to"));

  // The next launch opens the history page from the main page: both runs, newest first.
  run.showMenu = true;
  run.Script(R"({"steps": [{"frame": 2, "click": "Menu/Main/Box/HistoryButton"},
                           {"frame": 4, "screenshot": "history.png"}]})");
  ASSERT_EQ(run.Run({"--frames", "6", "--device", "none", "--analytics", db}), 0) << run.Stderr();
  const auto pages = run.OfType("history");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["frame"], 2);
  EXPECT_EQ(pages[0]["runs"], 2);
  // The page lists newest first, the reverse of the CSV, where row 0 is the first run.
  EXPECT_EQ(pages[0]["scores"], std::to_string(scores[1]) + "," + std::to_string(scores[0]));
  EXPECT_EQ(pages[0]["best"], scores[1]);
  EXPECT_EQ(pages[0]["plotted"], 2);
  EXPECT_EQ(pages[0]["message"], "");
  EXPECT_TRUE(std::filesystem::exists(run.Path("history.png")));

  // A file that cannot be written: a clear message and a failing exit.
  EXPECT_EQ(run.Run({"--export-history", run.Path("missing/folder/h.csv"), "--analytics", db}), 1);
  EXPECT_THAT(run.Stderr(), ::testing::HasSubstr("--export-history: cannot write"));

  // Onto the store itself: refused, and the history is still there.
  EXPECT_EQ(run.Run({"--export-history", run.Path("analytics.db"), "--analytics", db, "--force"}), 1);
  // The run above passes --force, so this refusal is one that --force does not lift.
  EXPECT_THAT(run.Stderr(), ::testing::HasSubstr("it is the history's own database"));
  // Onto a file that is not a CSV of the history: only with --force.
  { std::ofstream(run.Path("notes.txt")) << "my notes\n"; }
  EXPECT_EQ(run.Run({"--export-history", run.Path("notes.txt"), "--analytics", db}), 1);
  EXPECT_THAT(run.Stderr(), ::testing::HasSubstr("--force"));
  // The refusal has to come before the file is opened for writing, or the notes would already be
  // cut to nothing.
  EXPECT_EQ(Lines(run.Path("notes.txt")), std::vector<std::string>{"my notes"});
  ASSERT_EQ(run.Run({"--export-history", run.Path("notes.txt"), "--analytics", db, "--force"}), 0) << run.Stderr();
  EXPECT_EQ(Lines(run.Path("notes.txt")).size(), 3u);
  // Two rules in one run: an earlier export is replaced without --force, and both runs are still
  // in the store after the refused export onto it.
  ASSERT_EQ(run.Run({"--export-history", run.Path("history.csv"), "--analytics", db}), 0) << run.Stderr();
  EXPECT_THAT(run.Stdout(), ::testing::HasSubstr("Wrote 2 runs to"));
}

TEST(HistoryScenario, WithTheDeviceARunKeepsItsSqueezesAndItsPeakOfTheClenchedLevel) {
  HeadlessRun run("history-device");
  // Relaxed, then three firm squeezes (42000 against the clenched level of 37500, the one the
  // scene's thresholds of 35000 and 30000 come from) after the tutorial.
  std::string steps = R"({"frame": 1, "squeeze": 12000}, {"frame": 200, "press": "Tab"})";
  // Squeezes start at frames 220, 260 and 300 and last 20 frames each, so the last is released at
  // 320, well before the game over at 350 closes the session.
  for (int f = 220; f < 340; f += 40)
    steps += R"(, {"frame": )" + std::to_string(f) + R"(, "squeeze": 42000}, {"frame": )" + std::to_string(f + 20) +
             R"(, "squeeze": 12000})";
  run.Script(R"({"steps": [)" + steps + R"(, {"frame": 350, "call": "GameState/GameState.GameOver"}]})");
  ASSERT_EQ(run.Run({"--frames", "360", "--device", "sim:noise=off"}), 0) << run.Stderr();
  const auto sessions = run.OfType("session");
  ASSERT_EQ(sessions.size(), 2u);
  // Each squeeze the detector took gave a jump and its vibration.
  int vibrations = 0;
  // A comparison adds 0 or 1, so only records that start the motor count, not those that stop it.
  for (auto& m : run.OfType("motor")) vibrations += m["speed"].get<int>() > 0;
  EXPECT_GT(vibrations, 0);
  // The count is compared with the vibrations, not with a fixed three; the check above keeps 0
  // from matching 0.
  EXPECT_EQ(sessions[1]["squeezes"], vibrations);
  // The percentage is of the clenched level counted from zero: 42000 / 37500 = 1.12. Noise is off,
  // so the tolerance can be this tight.
  EXPECT_NEAR(sessions[1]["peakPercent"].get<double>(), 112.0, 0.01);
}

TEST(HistoryScenario, AMissingEmptyDamagedOrAbsentStoreShowsAMessageOnThePage) {
  const struct {
    const char* name;
    const char* analytics;  // "" : a store at the case's own path
    const char* fileContent;  // null: no file
    const char* message;
  } cases[] = {
      {"missing", "", nullptr, "No runs yet: finish a run and it shows here"},
      {"damaged", "", "not a database, only text", "No runs yet: finish a run and it shows here"},
      {"none", "none", nullptr, "No runs yet: this game keeps no history here"},
      {"trace", "trace", nullptr, "No runs yet: this game keeps no history here"},
  };
  for (const auto& c : cases) {
    HeadlessRun run(std::string("history-page-") + c.name);
    run.showMenu = true;
    // The folder is made only for a case with file content, so the "missing" case lacks the
    // store's folder as well as its file.
    const std::string db = run.Path("folder/analytics.db");
    if (c.fileContent) {
      std::filesystem::create_directories(run.Path("folder"));
      // The temporary stream closes at the end of the statement, so the text is on disk before the
      // game starts.
      std::ofstream(db) << c.fileContent;
    }
    // The js delimiter is needed because the call ends in a bracket and a quote, which would close
    // a plain raw string early.
    run.Script(R"js({"steps": [{"frame": 1, "call": "Menu/Menu.SwitchMenu(HistoryMenu)"}]})js");
    const std::string analytics = *c.analytics ? c.analytics : "store:" + db;
    ASSERT_EQ(run.Run({"--frames", "4", "--device", "none", "--analytics", analytics}), 0) << c.name << run.Stderr();
    const auto pages = run.OfType("history");
    ASSERT_EQ(pages.size(), 1u) << c.name;
    EXPECT_EQ(pages[0]["message"], c.message) << c.name;
    EXPECT_EQ(pages[0]["runs"], 0) << c.name;
    // A store that is missing or damaged is an ordinary empty history to the player, so no error
    // record may appear.
    EXPECT_TRUE(run.OfType("error").empty()) << c.name;
    if (c.fileContent) {
      EXPECT_TRUE(std::filesystem::exists(db + ".damaged")) << "the damaged file is kept aside";
    }
  }
}

TEST(HistoryScenario, AnUnknownAnalyticsServiceIsRefused) {
  HeadlessRun run("bad-analytics");
  // The status is 1, not the 2 of a bad command line: the option parses, and the service's name is
  // refused afterwards.
  EXPECT_EQ(run.Run({"--frames", "2", "--analytics", "cloud"}), 1);
  EXPECT_THAT(run.Stderr(), ::testing::HasSubstr("Unknown analytics service: cloud"));
}

}  // namespace
