// The analytics store: 10,000 events sent and flushed against a bare SQLite insert loop of
// the same rows (the floor, measured in the same run), the heap allocations of a steady
// frame of the shipped game with the store on, and frames of the history page drawn over
// a store of 40 runs, against the main page's frames (the floor).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/device_choice.h"
#include "engine/analytics/analytics_service.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/platform/sdl_platform.h"
#include "game/analytics/analytics_store.h"
#include "game/analytics/play_history.h"
#include "game/analytics/send_analytics.h"
#include "game/analytics/session_recorder.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/register_components.h"
#include "game/ui/history_menu.h"
#include "game/ui/menu.h"

#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {
// Times storing, and counts heap allocations while frames run. Each benchmark works on a database
// in its own temporary directory, does its setup before the timed loop, and deletes the directory
// at the end. The three frame benchmarks share these two references: they switch counting on just
// before the loop and off right after it, then divide the growth of the count by the frames run.
// Those three also destroy the engine before letting go of the store, and both before the files
// are deleted.
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();
namespace fs = std::filesystem;

// The process id keeps two running copies of the program apart, and the name keeps the cases
// apart. The directory is emptied first because a benchmark function is entered several times, for
// repetitions and to settle the iteration count, and each entry must start without the earlier
// rows. Callers remove the parent of the returned path, which takes SQLite's side files and any
// settings file along.
std::string TempDatabase(const char* name) {
  const fs::path p = fs::temp_directory_path() / ("chomp-analytics-bench-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return (p / "analytics.db").string();
}

void PerEvent(benchmark::State& s, long events) {
  s.SetItemsProcessed(static_cast<long>(s.iterations()) * events);
  // The library multiplies the value by the iterations, divides by the elapsed time and inverts
  // the result, leaving time per event: 10,000 events in an iteration of 20 ms come out as 2
  // microseconds.
  s.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(events),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// The same four names and values as the JSON literal in BM_BareSqliteInsert. Change both together,
// or the floor no longer writes comparable rows.
engine::AnalyticsParameters Counters() {
  engine::AnalyticsParameters p;
  p.Set("TimesEaten", 12);
  p.Set("TimesJumped", 40);
  p.Set("TimesDoubleJumped", 9);
  p.Set("TimesFlew", 3);
  return p;
}

void BM_StoreSendAndFlush(benchmark::State& s) {
  const long n = s.range(0);
  const std::string path = TempDatabase("store");
  std::string error;
  auto store = game::AnalyticsStore::Open(path, error);
  if (!store) {
    s.SkipWithError(error.c_str());
    return;
  }
  const engine::AnalyticsParameters p = Counters();
  for (auto _ : s) {
    for (long i = 0; i < n; ++i) store->SendCustomEvent("GameProgress_desktop_dev", p);
    // Flushing inside the loop charges the iteration for whatever the sends left pending; without
    // it, only the sending might be timed.
    if (store->Flush() != engine::AnalyticsResult::Ok) s.SkipWithError("flush failed");
  }
  PerEvent(s, n);
  store.reset();
  fs::remove_all(fs::path(path).parent_path());
}
// Real time also counts waiting for the disk or for another thread, which the CPU time of this
// thread would miss.
BENCHMARK(BM_StoreSendAndFlush)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the same rows, one transaction, one prepared statement, nothing else.
void BM_BareSqliteInsert(benchmark::State& s) {
  const long n = s.range(0);
  const std::string path = TempDatabase("bare");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // With WAL and NORMAL, a commit appends to the log without syncing it, so syncs come with
  // checkpoints rather than with each transaction.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE events(id INTEGER PRIMARY KEY, sent_at_ms INTEGER NOT NULL, name TEXT NOT NULL,"
               " parameters TEXT NOT NULL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // Prepared once, outside the loop, so parsing the SQL is not timed. The id is left out, and
  // SQLite assigns it.
  sqlite3_prepare_v2(db, "INSERT INTO events(sent_at_ms, name, parameters) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
  const char* json = R"({"TimesEaten":12,"TimesJumped":40,"TimesDoubleJumped":9,"TimesFlew":3})";
  for (auto _ : s) {
    // One transaction spans all n rows; otherwise each insert would commit by itself and commits
    // would dominate the floor.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (long i = 0; i < n; ++i) {
      // Stamps rise by one per row and repeat in the next iteration, which the table accepts
      // because only id must be unique.
      sqlite3_bind_int64(insert, 1, 1767225600000 + i);
      // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. That holds here
      // because both strings are literals that live as long as the program.
      sqlite3_bind_text(insert, 2, "GameProgress_desktop_dev", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, json, -1, SQLITE_STATIC);
      sqlite3_step(insert);
      // A stepped statement must be reset before it can be bound again; the binds of the next row
      // would otherwise be refused.
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  PerEvent(s, n);
  // The statement goes first: sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_finalize(insert);
  sqlite3_close(db);
  fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_BareSqliteInsert)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Frames of the shipped scene in play, after the first creature has come and gone, with no
// spawn and no event: range(0) 1 with the store, 0 with no analytics service.
void BM_SteadyFrame(benchmark::State& s) {
  const bool withStore = s.range(0) == 1;
  engine::SetLogToStderr(false);
  engine::EngineConfig config;
  config.assetRoot = CHOMP_ASSET_DIR;
  config.fixedFrameLength = 1.0 / 60;
  const std::string path = TempDatabase(withStore ? "frame-store" : "frame-none");
  // The directory is made even without the store, since the settings file lives there too.
  config.settingsPath = fs::path(path).parent_path() / "settings.json";
  auto registry = std::make_shared<engine::Registry>();
  game::RegisterComponents(*registry);
  auto eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
  app::InstallDeviceBackend(*eng, "none");
  std::string error;
  std::shared_ptr<game::AnalyticsStore> store;
  if (withStore) {
    store = game::AnalyticsStore::Open(path, error);
    if (!store) {
      s.SkipWithError(error.c_str());
      return;
    }
    // One store object is installed in two roles, as the service that receives events and as the
    // history that is read back.
    engine::InstallAnalytics(*eng, std::shared_ptr<engine::AnalyticsService>(store));
    game::InstallHistory(*eng, std::shared_ptr<game::PlayHistory>(store));
  }
  // Equal bounds leave no randomness in the period, and 1e9 is far longer than any run, so no
  // second creature arrives during the measured frames.
  eng->overrides.push_back(
      engine::SettingOverride::Parse(R"(NpcSpawner/NpcSpawner.spawnPeriod={"minimum": 1e9, "maximum": 1e9})"));
  eng->LoadScene("scenes/game.json");
  eng->Frame(0);
  eng->scene().FindObjectOfType<game::GameState>()->CompleteTutorial(true);
  // At 1/60 s per frame, 900 frames are 15 s of play.
  for (int i = 0; i < 900; ++i) eng->Frame(0);  // the first creature walks through and goes

  // The count is not zeroed, so only its growth from here is reported.
  const long before = gAllocations.load();
  long frames = 0;
  gCounting = true;
  for (auto _ : s) {
    eng->Frame(0);
    ++frames;
  }
  gCounting = false;
  s.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames);
  // Read after counting has stopped, so the query's own allocations stay out of the figure.
  s.counters["events_stored"] = store ? static_cast<double>(store->CountEvents()) : 0;
  // The engine goes first, along with any references it holds to the store; the local reference
  // follows, and only then are the files removed.
  eng.reset();
  store.reset();
  engine::SetLogToStderr(true);
  fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_SteadyFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Only the run's state, its stages, the reporter and the session recorder, with the store:
// what these add to a frame of play (the time-scale line is logged every frame).
void BM_SteadyFrameOfProgressAndAnalytics(benchmark::State& s) {
  engine::SetLogToStderr(false);
  engine::EngineConfig config;
  config.fixedFrameLength = 1.0 / 60;
  auto registry = std::make_shared<engine::Registry>();
  game::RegisterComponents(*registry);
  auto eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
  const std::string path = TempDatabase("flow");
  std::string error;
  auto store = game::AnalyticsStore::Open(path, error);
  if (!store) {
    s.SkipWithError(error.c_str());
    return;
  }
  engine::InstallAnalytics(*eng, std::shared_ptr<engine::AnalyticsService>(store));
  game::InstallHistory(*eng, std::shared_ptr<game::PlayHistory>(store));
  engine::Scene& scene = eng->scene();
  scene.BeginBuild();
  auto& o = scene.CreateObject("GameState");
  auto& progress = o.AddComponent<game::GameProgress>();
  progress.progressStates.resize(3);
  // Nothing in this scene can be eaten, so this count does not end the stage while frames are
  // measured.
  progress.progressStates[1].endNumEaten = 10;
  // Against frames of 1/60, 1e6 is about 60 million frames.
  progress.progressStates[1].maxTime = 1e6f;  // the time ramp runs throughout
  progress.progressStates[1].endTimeScale = 2;
  auto* state = &o.AddComponent<game::GameState>();
  o.AddComponent<game::SendAnalytics>();
  o.AddComponent<game::SessionRecorder>();
  scene.EndBuild();
  eng->Frame(0);
  state->CompleteTutorial(true);
  for (int i = 0; i < 10; ++i) eng->Frame(0);

  const long before = gAllocations.load();
  long frames = 0;
  gCounting = true;
  for (auto _ : s) {
    eng->Frame(0);
    ++frames;
  }
  gCounting = false;
  s.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames);
  eng.reset();
  store.reset();
  engine::SetLogToStderr(true);
  fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_SteadyFrameOfProgressAndAnalytics)->Unit(benchmark::kMicrosecond);

// Frames of the shipped scene drawn headless at 1280×720 on the software renderer with a
// page up: range(0) 1 the history page over a store of 40 runs (30 of them plotted), 0 the
// main page. The page reads the store as it opens, before the measured frames.
void BM_HistoryPageFrame(benchmark::State& s) {
  const bool history = s.range(0) == 1;
  engine::SetLogEnabled(false);
  const std::string path = TempDatabase(history ? "page-history" : "page-main");
  std::string error;
  auto store = game::AnalyticsStore::Open(path, error);
  if (!store) {
    s.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 40; ++i) {
    game::SessionRecord run;
    // Scores cycle from 5 to 21: run 16 gets 21 and run 17 starts again at 5.
    run.score = run.timesEaten = 5 + i % 17;
    run.stageReached = 1 + i % 4;
    run.secondsPlayed = 30 + i;
    // Every third run, 14 of the 40, keeps the default squeezes and peak, so the page meets both
    // kinds. Run 4, for example, has score 9, 21 squeezes and a peak of 94.
    if (i % 3 != 0) {
      run.squeezes = 2 * run.score + 3;
      run.peakPercent = 90 + i;
    }
    // EndSession needs the value BeginSession returns. The runs are stored before the page opens
    // because it reads them then.
    store->EndSession(store->BeginSession(run), run);
  }
  auto eng = bench_support::MakeHeadlessEngine(bench_support::Components::Game,
                                               (fs::path(path).parent_path() / "settings.json").string());
  app::InstallDeviceBackend(*eng, "none");
  engine::InstallAnalytics(*eng, std::shared_ptr<engine::AnalyticsService>(store));
  game::InstallHistory(*eng, std::shared_ptr<game::PlayHistory>(store));
  eng->LoadScene("scenes/game.json");
  eng->Frame(0);
  auto* menu = eng->scene().FindObjectOfType<game::Menu>();
  menu->SwitchMenu(history ? game::MenuType::HistoryMenu : game::MenuType::MainMenu);
  for (int i = 0; i < 120; ++i) eng->Frame(0);  // every text's texture made once
  if (history) {
    const game::HistoryMenu* page = eng->scene().FindObjectOfType<game::HistoryMenu>();
    // Reported so that a page that opened without its runs shows up in the results.
    s.counters["rows"] = static_cast<double>(page->view().rows.size());
    s.counters["plotted"] = page->view().plotted;
  }

  const long before = gAllocations.load();
  long frames = 0;
  gCounting = true;
  for (auto _ : s) {
    eng->Frame(0);
    ++frames;
  }
  gCounting = false;
  s.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames);
  eng.reset();
  store.reset();
  engine::SetLogEnabled(true);
  fs::remove_all(fs::path(path).parent_path());
}
// A minimum of one second averages the slower, drawn frames over more of them.
BENCHMARK(BM_HistoryPageFrame)->ArgNames({"history"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
