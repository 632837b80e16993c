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

namespace {
namespace fs = std::filesystem;
using R = engine::AnalyticsResult;

struct StoreTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("chomp-store-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string path = (dir / "history" / "analytics.db").string();
  std::int64_t now = 1767225600000;  // 2026-01-01T00:00:00Z
  std::vector<std::string> lines;

  void SetUp() override {
    fs::remove_all(dir);
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  std::shared_ptr<game::AnalyticsStore> Open() {
    std::string error;
    auto store = game::AnalyticsStore::Open(path, error, [this] { return now; });
    EXPECT_TRUE(store) << error;
    return store;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(StoreTest, EventsWaitInMemoryUntilTheFlushAndSurviveReopening) {
  {
    auto store = Open();
    engine::AnalyticsParameters p;
    p.Set("TimesEaten", 3);
    p.Set("SkippedTutorial", true);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(store->SendCustomEvent("GameOver_b", p), R::Ok);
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
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), R"({"TimesEaten":3,"SkippedTutorial":true})");
  sqlite3_finalize(stmt);
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  sqlite3_close(db);
}

TEST_F(StoreTest, AFailedWriteKeepsTheEventsForTheNextFlushAndIsLoggedOnce) {
  auto store = Open();
  engine::AnalyticsParameters p;
  for (int i = 0; i < 3; ++i) store->SendCustomEvent("E", p);
  // Another process holds the write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store->Flush(), R::StorageError);
  EXPECT_EQ(store->Flush(), R::StorageError);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("Analytics: could not"); }), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Flush(), R::Ok);
  EXPECT_EQ(store->CountEvents(), 3);
}

TEST_F(StoreTest, ADamagedDatabaseIsMovedAsideAndANewOneMade) {
  for (const char* content : {"this is not a database", ""}) {
    fs::remove_all(dir);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content << std::string(content[0] ? 5000 : 0, 'x');
    lines.clear();
    auto store = Open();
    ASSERT_TRUE(store);
    engine::AnalyticsParameters p;
    store->SendCustomEvent("E", p);
    EXPECT_EQ(store->Flush(), R::Ok);
    if (content[0]) {
      EXPECT_EQ(Read(path + ".damaged").substr(0, 22), "this is not a database");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_THAT(lines[0], ::testing::StartsWith("Analytics: " + path + " is damaged ("));
      EXPECT_THAT(lines[0], ::testing::EndsWith("moved it to " + path + ".damaged and starting a new one"));
    } else {
      EXPECT_TRUE(lines.empty()) << "an empty file is a new database";
    }
  }
}

TEST_F(StoreTest, NoDatabaseWhereAFolderStandsIsAnErrorNotAMove) {
  fs::create_directories(path);
  std::string error;
  EXPECT_FALSE(game::AnalyticsStore::Open(path, error));
  EXPECT_THAT(error, ::testing::StartsWith(path + ": "));
  EXPECT_TRUE(fs::is_directory(path));
}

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
    EXPECT_EQ(static_cast<bool>(store), c.moved) << c.sql << ": " << error;
    EXPECT_EQ(fs::exists(path + ".damaged"), c.moved) << c.sql;
    if (!c.moved) {
      EXPECT_THAT(error, ::testing::HasSubstr("made by a newer version of the game"));
    }
  }
}

game::SessionRecord Session(int score, const std::string& tag) {
  game::SessionRecord s;
  s.buildTag = tag;
  s.score = s.timesEaten = score;
  s.timesJumped = 7;
  s.stageReached = 2;
  s.secondsPlayed = 61.25;
  return s;
}

TEST_F(StoreTest, SessionsExportAsCsvWithQuotingAndEmptyCellsForWhatIsMissing) {
  auto store = Open();
  const std::int64_t a = store->BeginSession(Session(0, "desk"));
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
  now = 1709210096000;  // a leap day: 2024-02-29T12:34:56Z
  store->BeginSession(Session(0, "killed"));  // never ended

  const std::string csv = (dir / "out.csv").string();
  std::string error;
  int rows = 0;
  ASSERT_TRUE(game::ExportHistoryCsv(*store, csv, error, &rows)) << error;
  EXPECT_EQ(rows, 3);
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
    ASSERT_EQ(h.runs.size(), static_cast<std::size_t>(1 + open));
    const game::SessionRecord& old = h.runs.back();
    EXPECT_EQ(old.score, 9);
    EXPECT_EQ(old.squeezes, 12);
    EXPECT_FALSE(old.nearMisses);
    EXPECT_FALSE(old.medianPeakPercent);
    EXPECT_FALSE(old.fatigueNotices);
    if (open == 0) {
      game::SessionRecord s = Session(5, "new");
      s.squeezes = 3;
      s.nearMisses = 2;
      s.medianHoldSeconds = 0.5;
      store->EndSession(store->BeginSession(s), s);
    } else {
      EXPECT_EQ(h.runs[0].nearMisses, 2);
      EXPECT_EQ(h.runs[0].medianHoldSeconds, 0.5);
      EXPECT_FALSE(h.runs[0].driftPercent);
    }
  }
}

TEST_F(StoreTest, AnExportThatCannotBeWrittenFailsWithTheReasonAndLeavesTheOldFile) {
  auto store = Open();
  std::string error;
  EXPECT_FALSE(game::ExportHistoryCsv(*store, (dir / "no" / "such" / "out.csv").string(), error));
  EXPECT_THAT(error, ::testing::HasSubstr("No such file or directory"));
  const fs::path folder = dir / "a-folder.csv";
  fs::create_directories(folder);
  EXPECT_FALSE(game::ExportHistoryCsv(*store, folder.string(), error));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));
}

TEST_F(StoreTest, TheHistoryPageReadsTheLastFinishedRunsNewestFirstAndTheBestOfAll) {
  auto store = Open();
  EXPECT_TRUE(store->ReadRecent(30).kept);
  EXPECT_TRUE(store->ReadRecent(30).runs.empty());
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
  EXPECT_EQ(store->ReadRecent(1'000'000).runs.size(), 4u);
  EXPECT_TRUE(store->ReadRecent(-3).runs.empty());
}

TEST_F(StoreTest, ValuesBeyondRangeAreClampedAndATableGoneUnderTheStoreIsAnErrorNotACrash) {
  auto store = Open();
  const std::int64_t id = store->BeginSession(Session(0, "desk"));
  store->EndSession(id, Session(5, "desk"));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE sessions SET score = 99999999999, squeezes = -99999999999", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  game::HistoryExcerpt h = store->ReadRecent(5);
  ASSERT_EQ(h.runs.size(), 1u);
  EXPECT_EQ(h.runs[0].score, INT_MAX);
  EXPECT_EQ(h.runs[0].squeezes, INT_MIN);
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
  EXPECT_TRUE(h.kept);
  EXPECT_FALSE(h.error.empty());
  EXPECT_TRUE(h.runs.empty());
}

}  // namespace
