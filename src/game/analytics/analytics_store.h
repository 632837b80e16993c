#pragma once
// The local analytics store: a SQLite database in the per-user folder with the sent
// events and the player's sessions.
//
// Sent events wait in memory and are written in one transaction at Flush, so a frame
// that sent nothing touches no disk. The journal is WAL with normal syncing: a killed
// process loses at most what was queued since its last flush (one frame), a power cut
// at most the last transactions. A file that is not a sound database of ours is moved
// aside to "<path>.damaged" (".damaged.1", ... when older ones exist), with a log line,
// and a new one is made.
#include <functional>
#include <memory>
#include <string>

#include "engine/analytics/queued_analytics.h"
#include "game/analytics/play_history.h"

struct sqlite3;
struct sqlite3_stmt;

namespace game {

class AnalyticsStore : public engine::QueuedAnalyticsService, public PlayHistory {
 public:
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

  // Every session, oldest first. False, with `error`, when reading fails part way.
  bool ForEachSession(const std::function<void(const SessionRecord&)>& visit, std::string& error);
  // Counts, for tests and the benchmark.
  long long CountEvents();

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
// fields with commas, quotes or line breaks quoted). The file is written beside its place
// and renamed over it, so a failed export leaves any older file as it was.
bool ExportHistoryCsv(AnalyticsStore& store, const std::string& csvPath, std::string& error, int* rows = nullptr);

// A CSV field as RFC 4180 wants it.
std::string CsvField(std::string_view text);

}  // namespace game
