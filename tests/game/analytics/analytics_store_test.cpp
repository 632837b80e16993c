/*
 * Checks how the store queues, writes, recovers, reads back and exports runs and events. The usual
 * path is BeginSession, EndSession or SendCustomEvent, then Flush, then a look at the result
 * through the store, the exported CSV or a separate sqlite3 connection. Such connections also play
 * the other program that locks or changes the database, and they work on the fixture's path while
 * the store may still be open. Tests that damage or prepare the file do so while no store has it
 * open, because the next Open is what they examine. The fixture's now and lines supply the times
 * and the log to compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "game/analytics/analytics_store.h"
#include "analytics_store_fixture.h"
#include "game/flow/game_state.h"
#include "support/game_fixture.h"

namespace {
using namespace store_test;

// Follows events from the queue to the file: five are sent and counted before and after a flush,
// then a sixth has a name that would end the SQL statement if it were pasted in. The inner scope
// releases the store, so the later count comes from what the file holds.
TEST_F(StoreTest, EventsWaitInMemoryUntilTheFlushAndSurviveReopening) {
  {
    auto store = Open();
    engine::AnalyticsParameters p;
    p.Set("TimesEaten", 3);
    p.Set("SkippedTutorial", true);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(store->SendCustomEvent("GameOver_b", p), R::Ok);
    // CountEvents looks at what is written, not at the queue, so it stays 0 until the flush.
    EXPECT_EQ(store->CountEvents(), 0);
    EXPECT_EQ(store->Flush(), R::Ok);
    EXPECT_EQ(store->CountEvents(), 5);
    // Names are bound, never spliced into the statement.
    EXPECT_EQ(store->SendCustomEvent("x'); DROP TABLE events; --", p), R::Ok);
    EXPECT_EQ(store->Flush(), R::Ok);
  }
  auto again = Open();
  EXPECT_EQ(again->CountEvents(), 6);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, parameters FROM events ORDER BY id DESC LIMIT 1", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "x'); DROP TABLE events; --");
  // The parameters are stored as JSON in the order they were set, with numbers and booleans
  // unquoted.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), R"({"TimesEaten":3,"SkippedTutorial":true})");
  sqlite3_finalize(stmt);
  // SQLite records WAL mode in the database file itself, which is why a plain connection that set
  // nothing sees it.
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  sqlite3_close(db);
}

// Ends the run late in the frame, after the analytics reporter's own flush (as a contact does).
struct LateGameOver : engine::Component {
  game::GameState* state = nullptr;
  bool armed = false;
  // Disarms itself, so arming it ends one run in the next frame and leaves later frames alone.
  void AfterUpdate() override {
    if (armed) state->GameOver();
    armed = false;
  }
};

// A killed game keeps what the frames before the one it was in sent.
TEST_F(StoreTest, WhatAFrameSentIsInTheStoreWhenTheFrameEnds) {
  auto store = Open();
  testing_support::GameFixture f;
  engine::InstallAnalytics(*f.eng, store);
  auto& late = f.player->AddComponent<LateGameOver>();
  late.state = f.state;
  f.Begin();
  // Taken after Begin, so whatever starting the game has already written does not disturb the
  // comparison.
  const long long before = store->CountEvents();
  late.armed = true;
  f.Step();
  EXPECT_EQ(store->CountEvents(), before + 1) << "the game-over event of the frame that ended";
  // This run is queued between frames. The next Step has to write it without the test calling
  // Flush.
  store->BeginSession(Session(0, "desk"));
  f.Step();
  EXPECT_EQ(store->RunsWaiting(), 0u);
}

// A failed flush must leave the queue as it was: three events go in, two flushes fail, and the
// third writes exactly three, neither dropping nor doubling them.
TEST_F(StoreTest, AFailedWriteKeepsTheEventsForTheNextFlushAndIsLoggedOnce) {
  auto store = Open();
  engine::AnalyticsParameters p;
  for (int i = 0; i < 3; ++i) store->SendCustomEvent("E", p);
  // Another process holds the write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Locks between SQLite connections hold within one process too, so a second connection is enough
  // to block the store's writes.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store->Flush(), R::StorageError);
  EXPECT_EQ(store->Flush(), R::StorageError);
  // Two flushes failed, but one line is expected: the message marks the start of the trouble, not
  // each frame of it.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("Analytics: could not"); }), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Flush(), R::Ok);
  EXPECT_EQ(store->CountEvents(), 3);
}

// Another program holds the database: runs and events wait in memory, no call waits for it,
// and all of them are written once it frees.
TEST_F(StoreTest, WhileAnotherProgramHoldsTheStoreRunsAndEventsWaitAndNothingIsLost) {
  auto store = Open();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first
  // write, and the store's flushes would succeed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A store opened meanwhile opens all the same.
  std::string error;
  auto second = game::AnalyticsStore::Open(path, error, [this] { return now; });
  ASSERT_TRUE(second) << error;
  engine::AnalyticsParameters p;
  p.Set("TimesEaten", 1);
  // Scores run from 0 to 148, so the best score read back below must be 148. The ids have to be
  // usable while no row can be written, since EndSession needs them to find its run.
  for (int run = 0; run < 149; ++run) {
    const std::int64_t id = store->BeginSession(Session(0, "desk"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(store->Flush(), R::StorageError);  // the frame goes on
    store->SendCustomEvent("GameOver_desk", p);
    now += 1000;
    store->EndSession(id, Session(run, "desk"));
    EXPECT_EQ(store->Flush(), R::StorageError);
  }
  EXPECT_EQ(store->Waits(), 0) << "a frame waited for the database";
  // Beginning and ending a run count as one waiting run, not two.
  EXPECT_EQ(store->RunsWaiting(), 149u);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Flush(), R::Ok);
  EXPECT_EQ(store->RunsWaiting(), 0u);
  EXPECT_EQ(store->CountEvents(), 149);
  const game::HistoryExcerpt h = store->ReadRecent(1000);
  EXPECT_EQ(h.finishedRuns, 149);
  EXPECT_EQ(h.bestScore, 148);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](auto& l) { return l.find("is free again; wrote the 149 runs and 149 events") != std::string::npos; }),
            1);

  // A run begun before the database was held ends while it is.
  const std::int64_t id = store->BeginSession(Session(0, "desk"));
  // Writes the begun run first. Its end, queued under the new lock, then has to complete a row
  // already in the file rather than a run still in memory.
  ASSERT_EQ(store->Flush(), R::Ok);
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->EndSession(id, Session(500, "desk"));
  EXPECT_EQ(store->Flush(), R::StorageError);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Flush(), R::Ok);
  // Runs come newest first, so index 0 is the run just ended and not one of the 149 before it.
  EXPECT_EQ(store->ReadRecent(1).runs.at(0).score, 500);
}

// Fills the queue to its limit and three beyond. The calls past the limit must return an id that
// is not positive, the queued runs must still reach the file, and the log must give the number
// lost.
TEST_F(StoreTest, PastTheMostThatMayWaitRunsAreLostCountedAndSaid) {
  auto store = Open();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::size_t most = game::AnalyticsStore::kMostRunsWaiting;
  // With i counted from 0, the ids for 0 to most - 1 are positive and the last three are not.
  for (std::size_t i = 0; i < most + 3; ++i) EXPECT_EQ(store->BeginSession(Session(0, "desk")) > 0, i < most) << i;
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Flush(), R::Ok);
  // None of these runs was ended, so none counts as finished. ForEachSession visits unfinished
  // runs as well, which makes it the way to count them here.
  EXPECT_EQ(store->ReadRecent(1).finishedRuns, 0);
  int count = 0;
  std::string error;
  ASSERT_TRUE(store->ForEachSession([&](const game::SessionRecord&) { ++count; }, error)) << error;
  EXPECT_EQ(count, static_cast<int>(most));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](auto& l) { return l.find("lost 3 runs and 0 events that came past the most") != std::string::npos; }),
            1);
}

// A store of many runs with a few pages overwritten: every run and event on the sound pages
// goes into the new store, and the log says how many were kept and lost.
TEST_F(StoreTest, ADamagedStoreKeepsEveryRunAndEventThatCanStillBeRead) {
  constexpr int kRuns = 3000, kEvents = 1000;
  {
    auto store = Open();
    engine::AnalyticsParameters p;
    p.Set("TimesEaten", 2);
    for (int i = 0; i < kRuns; ++i) {
      const std::int64_t id = store->BeginSession(Session(0, "desk"));
      game::SessionRecord end = Session(i, "desk");
      // Set to a value that Session leaves out, so the check at the end can tell whether this
      // column was carried over.
      end.nearMisses = 4;
      store->EndSession(id, end);
      if (i < kEvents) store->SendCustomEvent("GameOver_desk", p);
      // Flushing in each round keeps the queue short, so the limit on waiting runs plays no part
      // in what is lost.
      ASSERT_EQ(store->Flush(), R::Ok);
    }
  }
  // A leftover journal could hold newer copies of the pages overwritten below, and SQLite would
  // read those instead of the damage.
  ASSERT_FALSE(fs::exists(path + "-wal")) << "the last connection folds the journal in";
  const std::uintmax_t size = fs::file_size(path);
  {
    // Three pages in the middle of the file.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    const std::string junk(4096, '\xff');
    // Offsets are whole pages of 4096 bytes. A file of 409600 bytes has 100 pages, so pages 50, 55
    // and 59, counted from 0, would be overwritten. The first page, with the database header,
    // stays intact.
    for (std::uintmax_t page : {size / 4096 / 2, size / 4096 / 2 + 5, size / 4096 / 2 + 9}) {
      f.seekp(static_cast<std::streamoff>(page * 4096));
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
  }
  // From here on the list holds what the reopening logs, so exactly one line is expected.
  lines.clear();
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("moved it to " + path + ".damaged and starting a new one; kept what"));
  // "...read from it: K runs and E events; lost L runs and M events[ and more that cannot be counted]"
  const std::size_t from = lines[0].find("read from it: ");
  ASSERT_NE(from, std::string::npos) << lines[0];
  // Starting after the path keeps digits in the folder's name out of the result. Turning other
  // characters into spaces leaves the four counts: "2950 runs and 990 events; lost 50 runs and 10
  // events" is read as 2950, 990, 50 and 10.
  std::string numbers = lines[0].substr(from);
  for (char& c : numbers)
    if (c < '0' || c > '9') c = ' ';
  std::istringstream in(numbers);
  long long kept = -1, keptEvents = -1, lost = -1, lostEvents = -1;
  ASSERT_TRUE(in >> kept >> keptEvents >> lost >> lostEvents) << lines[0];
  // Rows past the last sound page of a table cannot be counted; every other one is.
  const bool uncounted = lines[0].find("and more that cannot be counted") != std::string::npos;
  // Kept and lost rows together may not exceed what was written, which would mean a row counted
  // twice.
  EXPECT_LE(kept + lost, kRuns);
  EXPECT_LE(keptEvents + lostEvents, kEvents);
  if (!uncounted) {
    EXPECT_EQ(kept + lost, kRuns);
    EXPECT_EQ(keptEvents + lostEvents, kEvents);
  }
  // Shows that the overwritten pages really held rows. Without it the test could pass on damage
  // that touched nothing.
  EXPECT_GT(lost + lostEvents, 0);
  // More than 2700 runs and more than 900 events must survive. A recovery that stopped at the
  // first bad page in the middle of the file would fall short.
  EXPECT_GT(kept, kRuns * 9 / 10);
  EXPECT_GT(keptEvents, kEvents * 9 / 10);
  EXPECT_EQ(store->ReadRecent(1).finishedRuns, kept);
  EXPECT_EQ(store->CountEvents(), keptEvents);
  // The last run has the highest score, 2999, so finding it shows that reading went on past the
  // damage to the end of the table.
  EXPECT_EQ(store->ReadRecent(1).bestScore, kRuns - 1) << "runs keep their values and ids";
  EXPECT_EQ(store->ReadRecent(1).runs.at(0).nearMisses, 4) << "the columns added later too";
  EXPECT_TRUE(fs::exists(path + ".damaged"));
}

// Tries two files that hold no database: one with text, which must be moved aside and reported,
// and an empty one, which SQLite takes as a new database. In both cases the store must be usable
// afterwards.
TEST_F(StoreTest, ADamagedDatabaseIsMovedAsideAndANewOneMade) {
  for (const char* content : {"this is not a database", ""}) {
    fs::remove_all(dir);
    fs::create_directories(fs::path(path).parent_path());
    // For the text the file is 22 + 5000 bytes long, well over the 100 bytes of a SQLite header.
    // For the empty string content[0] is the terminating zero, so nothing is added.
    std::ofstream(path, std::ios::binary) << content << std::string(content[0] ? 5000 : 0, 'x');
    lines.clear();
    auto store = Open();
    ASSERT_TRUE(store);
    engine::AnalyticsParameters p;
    store->SendCustomEvent("E", p);
    EXPECT_EQ(store->Flush(), R::Ok);
    if (content[0]) {
      // The moved file keeps its content; its first 22 characters are the sentence written above.
      EXPECT_EQ(Read(path + ".damaged").substr(0, 22), "this is not a database");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_THAT(lines[0], ::testing::StartsWith("Analytics: " + path + " is damaged ("));
      EXPECT_THAT(lines[0], ::testing::EndsWith("moved it to " + path +
                                                ".damaged and starting a new one; no run or event could be read from it"));
    } else {
      EXPECT_TRUE(lines.empty()) << "an empty file is a new database";
    }
  }
}

// A folder at the database's path is not a damaged file. Open must return nothing, give a reason
// that starts with the path, and leave the folder where it is.
TEST_F(StoreTest, NoDatabaseWhereAFolderStandsIsAnErrorNotAMove) {
  fs::create_directories(path);
  std::string error;
  EXPECT_FALSE(game::AnalyticsStore::Open(path, error));
  EXPECT_THAT(error, ::testing::StartsWith(path + ": "));
  EXPECT_TRUE(fs::is_directory(path));
}

// Both files are sound SQLite databases that the store cannot use. A higher user_version means
// refusing to open and touching nothing; an events table with other columns means moving the file
// and starting afresh.
TEST_F(StoreTest, ANewerVersionsDatabaseIsLeftAloneAndAForeignOneMovedAside) {
  const struct {
    const char* sql;
    bool moved;
  } cases[] = {
      {"PRAGMA user_version=9; CREATE TABLE later(x);", false},
      {"CREATE TABLE events(something_else TEXT);", true},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string error;
    const auto store = game::AnalyticsStore::Open(path, error);
    // Opening and moving go together here: the store opens exactly when the old file was put
    // aside.
    EXPECT_EQ(static_cast<bool>(store), c.moved) << c.sql << ": " << error;
    EXPECT_EQ(fs::exists(path + ".damaged"), c.moved) << c.sql;
    if (!c.moved) {
      EXPECT_THAT(error, ::testing::HasSubstr("made by a newer version of the game"));
    }
  }
}

// Compares a whole export byte by byte over three runs: one without device values, one with them
// and a build tag that needs quoting, and one that never ended.
TEST_F(StoreTest, SessionsExportAsCsvWithQuotingAndEmptyCellsForWhatIsMissing) {
  auto store = Open();
  const std::int64_t a = store->BeginSession(Session(0, "desk"));
  // 90,000 ms is a minute and a half, so the first run ends at 00:01:30. The second begins and
  // ends at that same moment.
  now += 90'000;
  store->EndSession(a, Session(12, "desk"));
  game::SessionRecord withDevice = Session(3, "tag, with \"quotes\"\nand a line");
  withDevice.squeezes = 14;
  withDevice.peakPercent = 87.5;
  withDevice.nearMisses = 0;  // a device run without a near miss keeps 0, not "none"
  withDevice.medianPeakPercent = 92.25;
  withDevice.medianHoldSeconds = 0.4;
  withDevice.driftPercent = -3.25;
  withDevice.fatigueNotices = 1;
  const std::int64_t b = store->BeginSession(withDevice);
  store->EndSession(b, withDevice);
  // The clock goes back by almost two years, yet the run is expected as the third row: rows follow
  // the ids, not the start times.
  now = 1709210096000;  // a leap day: 2024-02-29T12:34:56Z
  store->BeginSession(Session(0, "killed"));  // never ended

  const std::string csv = (dir / "out.csv").string();
  std::string error;
  int rows = 0;
  ASSERT_TRUE(game::ExportHistoryCsv(*store, csv, error, &rows)) << error;
  EXPECT_EQ(rows, 3);
  // Missing values give empty cells, so the first row ends in seven of them, while a near-miss
  // count of 0 is written as 0. Measured values have two decimals, as 0.4 becomes 0.40. Rows end
  // in CRLF, but the line break inside the quoted tag stays a bare LF.
  EXPECT_EQ(Read(csv),
            "id,started,ended,build,score,times_eaten,times_jumped,times_double_jumped,times_flew,stage_reached,"
            "seconds_played,squeezes,peak_percent,near_misses,median_peak_percent,median_hold_seconds,drift_percent,"
            "fatigue_notices\r\n"
            "1,2026-01-01T00:00:00Z,2026-01-01T00:01:30Z,desk,12,12,7,0,0,2,61.25,,,,,,,\r\n"
            "2,2026-01-01T00:01:30Z,2026-01-01T00:01:30Z,\"tag, with \"\"quotes\"\"\nand a line\",3,3,7,0,0,2,61.25,14,"
            "87.50,0,92.25,0.40,-3.25,1\r\n"
            "3,2024-02-29T12:34:56Z,,killed,0,0,7,0,0,2,61.25,,,,,,,\r\n");
}

TEST_F(StoreTest, AStoreOfTheFirstVersionGainsTheEffortColumnsAndKeepsItsRunsWithoutThem) {
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // This sessions table stops at peak_percent, so the five columns from near_misses to
  // fatigue_notices are missing, and user_version is 1. Open must add them without treating the
  // file as foreign.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE events(id INTEGER PRIMARY KEY, sent_at_ms INTEGER NOT NULL, name TEXT NOT NULL,"
                         " parameters TEXT NOT NULL);"
                         "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_at_ms INTEGER NOT NULL, ended_at_ms "
                         "INTEGER, build_tag TEXT NOT NULL, score INTEGER NOT NULL, times_eaten INTEGER NOT NULL,"
                         " times_jumped INTEGER NOT NULL, times_double_jumped INTEGER NOT NULL, times_flew INTEGER NOT "
                         "NULL, stage_reached INTEGER NOT NULL, seconds_played REAL NOT NULL, squeezes INTEGER, "
                         "peak_percent REAL);"
                         "INSERT INTO sessions VALUES(1, 1000, 2000, 'old', 9, 9, 4, 1, 0, 1, 30.5, 12, 80.0);"
                         "PRAGMA user_version=1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  for (int open = 0; open < 2; ++open) {  // the second open finds the columns there
    SCOPED_TRACE(open);
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    game::HistoryExcerpt h = store->ReadRecent(5);
    ASSERT_TRUE(h.error.empty()) << h.error;
    // The first pass finds the old run alone and adds another, so the second finds two. Newest
    // first puts the old run at the back both times.
    ASSERT_EQ(h.runs.size(), static_cast<std::size_t>(1 + open));
    const game::SessionRecord& old = h.runs.back();
    EXPECT_EQ(old.score, 9);
    EXPECT_EQ(old.squeezes, 12);
    // Columns added later are empty for old runs. They must read as no value, not as 0, which
    // would claim a measured result.
    EXPECT_FALSE(old.nearMisses);
    EXPECT_FALSE(old.medianPeakPercent);
    EXPECT_FALSE(old.fatigueNotices);
    if (open == 0) {
      game::SessionRecord s = Session(5, "new");
      s.squeezes = 3;
      s.nearMisses = 2;
      s.medianHoldSeconds = 0.5;
      // The inner call runs first and gives the id that ends the same run.
      store->EndSession(store->BeginSession(s), s);
    } else {
      EXPECT_EQ(h.runs[0].nearMisses, 2);
      EXPECT_EQ(h.runs[0].medianHoldSeconds, 0.5);
      // Left unset when the run was saved, so a run written in the new layout also keeps the
      // difference between no value and 0.
      EXPECT_FALSE(h.runs[0].driftPercent);
    }
  }
}

// Covers two targets that cannot be written: a file in a folder that does not exist, and a path
// where a folder stands. The caller gets the system's reason, and the standing folder is left as
// it was.
TEST_F(StoreTest, AnExportThatCannotBeWrittenFailsWithTheReasonAndLeavesTheOldFile) {
  auto store = Open();
  std::string error;
  EXPECT_FALSE(game::ExportHistoryCsv(*store, (dir / "no" / "such" / "out.csv").string(), error));
  // The system's own words for a missing folder: POSIX's, or Windows' "Path not found".
  EXPECT_THAT(error, ::testing::AnyOf(::testing::HasSubstr("No such file or directory"),
                                      ::testing::HasSubstr("Path not found")));
  const fs::path folder = dir / "a-folder.csv";
  fs::create_directories(folder);
  EXPECT_FALSE(game::ExportHistoryCsv(*store, folder.string(), error));
  EXPECT_EQ(error, "cannot write " + folder.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(folder));
  // A failed export must not leave its temporary file behind either.
  EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));
}

// Draws the line between the two refusals: force overrides the one that protects an unrelated
// file, but not the one that protects the database and the names SQLite uses beside it.
TEST_F(StoreTest, AnExportNeverWritesOverTheStoreNorOverAFileThatIsNotItsCsv) {
  auto store = Open();
  const std::int64_t id = store->BeginSession(Session(0, "desk"));
  store->EndSession(id, Session(9, "desk"));
  std::string error;
  for (const std::string& onto : {path, path + "-wal", path + "-journal"}) {
    SCOPED_TRACE(onto);
    EXPECT_FALSE(game::ExportHistoryCsv(*store, onto, error, nullptr, /*force=*/true));
    EXPECT_THAT(error, ::testing::HasSubstr("it is the history's own database"));
  }
  // No such file existed beforehand, so the refusal rests on the name, and refusing must not have
  // created it.
  EXPECT_FALSE(fs::exists(path + "-journal"));
  // Released first on purpose: in the assignment alone, Open would run while the old store was
  // still open, and the file would not be read afresh.
  store.reset();
  store = Open();
  EXPECT_EQ(store->ReadRecent(5).finishedRuns, 1) << "the history is still there";
  // A database harmed by the attempts would have been logged as damaged on reopening.
  EXPECT_TRUE(lines.empty());

  const fs::path notes = dir / "notes.csv";
  std::ofstream(notes, std::ios::binary) << "name,phone\r\nAda,123\r\n";
  EXPECT_FALSE(game::ExportHistoryCsv(*store, notes.string(), error));
  EXPECT_THAT(error, ::testing::HasSubstr("is not a history CSV of this game"));
  EXPECT_EQ(Read(notes), "name,phone\r\nAda,123\r\n");
  ASSERT_TRUE(game::ExportHistoryCsv(*store, notes.string(), error, nullptr, /*force=*/true)) << error;
  EXPECT_THAT(Read(notes), ::testing::StartsWith("id,started,ended,build,"));
  // Our own CSV, or an empty file, is written over without asking.
  ASSERT_TRUE(game::ExportHistoryCsv(*store, notes.string(), error)) << error;
  std::ofstream(dir / "empty.csv").close();
  ASSERT_TRUE(game::ExportHistoryCsv(*store, (dir / "empty.csv").string(), error)) << error;
}

// A leading =, +, -, @ or tab gets an apostrophe in front and the field is quoted. The same
// characters further in, as in desk-top=1, change nothing, and a comma brings quotes without an
// apostrophe.
TEST_F(StoreTest, TextThatASpreadsheetWouldRunIsWrittenAsText) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"desk-top=1", "desk-top=1"},
      {"a,b", "\"a,b\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(game::CsvText(c.text), c.field) << c.text;
  auto store = Open();
  const std::int64_t id = store->BeginSession(Session(0, "=1+1"));
  store->EndSession(id, Session(-3, "=1+1"));
  const std::string csv = (dir / "out.csv").string();
  std::string error;
  ASSERT_TRUE(game::ExportHistoryCsv(*store, csv, error)) << error;
  // The score -3 also begins with a minus, but it goes out as a number and gets no apostrophe.
  EXPECT_THAT(Read(csv), ::testing::HasSubstr(",\"'=1+1\",-3,")) << "numbers stay numbers";
}

TEST_F(StoreTest, TheHistoryPageReadsTheLastFinishedRunsNewestFirstAndTheBestOfAll) {
  auto store = Open();
  EXPECT_TRUE(store->ReadRecent(30).kept);
  EXPECT_TRUE(store->ReadRecent(30).runs.empty());
  // The best score, 19, is neither first nor last, so it lies outside the two newest runs, 11 and
  // 7. It can be found just by looking at the whole table.
  for (int score : {4, 19, 7, 11}) {
    const std::int64_t id = store->BeginSession(Session(0, "desk"));
    now += 60'000;
    store->EndSession(id, Session(score, "desk"));
  }
  store->BeginSession(Session(0, "going on"));  // no final values yet: not a finished run

  const game::HistoryExcerpt two = store->ReadRecent(2);
  ASSERT_TRUE(two.error.empty()) << two.error;
  ASSERT_EQ(two.runs.size(), 2u);
  EXPECT_EQ(two.runs[0].score, 11);
  EXPECT_EQ(two.runs[1].score, 7);
  EXPECT_EQ(two.finishedRuns, 4);
  EXPECT_EQ(two.bestScore, 19) << "the best of every run, also of those not shown";
  // A limit above the number of runs gives what there is, and a negative one gives none. SQLite
  // itself takes a negative LIMIT as no limit, so it must not reach the query unchanged.
  EXPECT_EQ(store->ReadRecent(1'000'000).runs.size(), 4u);
  EXPECT_TRUE(store->ReadRecent(-3).runs.empty());
}

TEST_F(StoreTest, ValuesBeyondRangeAreClampedAndATableGoneUnderTheStoreIsAnErrorNotACrash) {
  auto store = Open();
  const std::int64_t id = store->BeginSession(Session(0, "desk"));
  store->EndSession(id, Session(5, "desk"));
  // The UPDATE below goes through another connection and changes just the rows already in the
  // file.
  ASSERT_EQ(store->Flush(), R::Ok);  // the end of the frame
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // SQLite integers have 64 bits and the record's fields are int. 99999999999 is far above
    // 2147483647, so a plain cast would give an unrelated number instead of the nearest limit.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE sessions SET score = 99999999999, squeezes = -99999999999", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  game::HistoryExcerpt h = store->ReadRecent(5);
  ASSERT_EQ(h.runs.size(), 1u);
  EXPECT_EQ(h.runs[0].score, INT_MAX);
  EXPECT_EQ(h.runs[0].squeezes, INT_MIN);
  // The best score comes from its own field of the excerpt, so it needs the same clamping as the
  // runs.
  EXPECT_EQ(h.bestScore, INT_MAX);

  // Changed under the open store by another program: the page gets the reason.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE sessions", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  h = store->ReadRecent(5);
  EXPECT_THAT(h.error, ::testing::HasSubstr("no such table"));
  // A failed read still reports that a history is kept, so a caller has to look at error to tell
  // this from a history without runs.
  EXPECT_TRUE(h.kept);
  EXPECT_FALSE(h.error.empty());
  EXPECT_TRUE(h.runs.empty());
}

}  // namespace
