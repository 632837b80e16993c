#pragma once
// The local analytics store: a SQLite database in the per-user folder with the sent
// events and the player's sessions.
//
// Sent events and the starts and ends of runs wait in memory and are written in one
// transaction at Flush, which the engine calls at the end of every frame, so a frame that
// sent nothing touches no disk and a killed process loses at most the frame it was in.
// The journal is WAL with normal syncing: a power cut loses at most the last transactions.
//
// No frame waits on the database: while another program holds it, what was sent waits in
// memory (up to the queue's limit of events and kMostRunsWaiting runs; what comes past
// that is lost, counted and said in the log) and is written once it frees. At the end of
// the program the store waits up to kExitWaitMs for it.
//
// A file that is not a sound database of ours is moved aside to "<path>.damaged"
// (".damaged.1", ... when older ones exist), with a log line, and a new one is made with
// every run and event that could still be read from it.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/analytics/queued_analytics.h"
#include "game/analytics/play_history.h"

struct sqlite3;
struct sqlite3_stmt;

namespace game {

class AnalyticsStore : public engine::QueuedAnalyticsService, public PlayHistory {
 public:
  static constexpr std::size_t kMostRunsWaiting = 1024;
  static constexpr int kExitWaitMs = 2000;

  // Opens or makes the database (and its folder). Null, with `error` set, when no
  // database can be had at `path` at all.
  static std::shared_ptr<AnalyticsStore> Open(const std::string& path, std::string& error, Clock clock = {});
  ~AnalyticsStore() override;
  AnalyticsStore(const AnalyticsStore&) = delete;
  AnalyticsStore& operator=(const AnalyticsStore&) = delete;

  std::string_view Description() const override { return description_; }
  const std::string& path() const { return path_; }

  std::int64_t BeginSession(const SessionRecord& session) override;
  void EndSession(std::int64_t id, const SessionRecord& session) override;
  HistoryExcerpt ReadRecent(int limit) override;

  engine::AnalyticsResult SendCustomEvent(std::string_view name, const engine::AnalyticsParameters& parameters) override;
  // Writes the waiting events and runs, without waiting for a database another program holds.
  engine::AnalyticsResult Flush() override;

  // Every session, oldest first. False, with `error`, when reading fails part way.
  bool ForEachSession(const std::function<void(const SessionRecord&)>& visit, std::string& error);
  // Counts, for tests and the benchmark.
  long long CountEvents();
  std::size_t RunsWaiting() const { return runs_.size(); }
  // How often a call waited for the database (only opening and the end of the program may).
  long long Waits() const { return waits_; }

 protected:
  engine::AnalyticsResult Write(std::span<const engine::QueuedAnalyticsEvent> events) override;

 private:
  AnalyticsStore(std::string path, Clock clock);
  // False with the reason; `damaged` tells a file that is not a sound database of ours.
  bool OpenDatabase(std::string& reason, bool& damaged);
  void Close();
  bool Execute(const char* sql, std::string& error);
  // Gives a store of an older version the session columns added since.
  bool AddMissingColumns(std::string& error);
  void BindSession(sqlite3_stmt* stmt, const SessionRecord& s);
  void ReportWriteFailure(const std::string& what);
  bool Salvage(const std::string& fresh, std::string& said);
  bool WriteRuns(std::vector<std::pair<std::int64_t, std::int64_t>>& begun);
  void SetWait(int ms);
  static int OnBusy(void* self, int tries);

  // A run whose start or end is not written yet.
  struct WaitingRun {
    std::int64_t handle = 0;   // what BeginSession returned
    std::int64_t rowId = 0;    // its row, once the start is written
    std::int64_t startedAtMs = 0;
    std::optional<std::int64_t> endedAtMs;
    SessionRecord record;
  };
  std::vector<WaitingRun> runs_;
  // The rows of the runs whose start is written and whose end is still to come.
  std::map<std::int64_t, std::int64_t> rowOf_;
  std::int64_t nextHandle_ = 1;
  long long lostEvents_ = 0, lostRuns_ = 0;
  bool waited_ = false;  // a flush found the database held; the next that writes says so
  int waitMs_ = 0;
  long long waits_ = 0;

  std::string path_;
  std::string description_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertEvent_ = nullptr;
  sqlite3_stmt* beginSession_ = nullptr;
  sqlite3_stmt* endSession_ = nullptr;
  sqlite3_stmt* beginTransaction_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  bool failing_ = false;  // the last write failed and was logged; the next failure is not
};

// Writes every session as CSV (RFC 4180: a header row, one row per run, CRLF line ends,
// fields with commas, quotes or line breaks quoted; text that a spreadsheet would run as a
// formula is written as CsvText says). The file is written as a new temporary file beside
// its place and renamed over it, so a failed export leaves any older file as it was. It is
// never written over the store's own files, nor, unless `force`, over a file that is not
// empty and not a history CSV of this game.
bool ExportHistoryCsv(AnalyticsStore& store, const std::string& csvPath, std::string& error, int* rows = nullptr,
                      bool force = false);

// A CSV field as RFC 4180 wants it.
std::string CsvField(std::string_view text);
// A text field: as CsvField, but one that begins with '=', '+', '-', '@', a tab or a carriage
// return is quoted with an apostrophe before it, so a spreadsheet shows it and does not run it.
std::string CsvText(std::string_view text);

}  // namespace game
