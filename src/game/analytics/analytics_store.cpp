#include "game/analytics/analytics_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/file_path.h"
#include "engine/core/log.h"
#include "engine/platform/system.h"

namespace game {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 2;
// How long the start or end of a run waits for another process's write to finish. A frame's
// flush does not wait: a locked database fails it at once and the events wait for the next.
constexpr int kSessionWaitMs = 250;
// The most runs one read of the history page takes.
constexpr int kMostRunsRead = 1000;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS events("
    " id INTEGER PRIMARY KEY,"
    " sent_at_ms INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " parameters TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sessions("
    " id INTEGER PRIMARY KEY,"
    " started_at_ms INTEGER NOT NULL,"
    " ended_at_ms INTEGER,"
    " build_tag TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " times_eaten INTEGER NOT NULL,"
    " times_jumped INTEGER NOT NULL,"
    " times_double_jumped INTEGER NOT NULL,"
    " times_flew INTEGER NOT NULL,"
    " stage_reached INTEGER NOT NULL,"
    " seconds_played REAL NOT NULL,"
    " squeezes INTEGER,"
    " peak_percent REAL);";

// Columns added after the first version, as ALTER TABLE takes them: an older store gets
// them on open, its runs keeping NULL ("none").
constexpr const char* kAddedSessionColumns[][2] = {
    {"near_misses", "INTEGER"},  {"median_peak_percent", "REAL"}, {"median_hold_seconds", "REAL"},
    {"drift_percent", "REAL"},   {"fatigue_notices", "INTEGER"},
};

// The session's values, bound from parameter 2 on (1 is the time).
constexpr const char* kSessionColumns =
    "build_tag, score, times_eaten, times_jumped, times_double_jumped, times_flew, stage_reached, seconds_played, "
    "squeezes, peak_percent, near_misses, median_peak_percent, median_hold_seconds, drift_percent, fatigue_notices";
constexpr int kSessionValues = 15;  // bound after the time, as ?2 to ?16

std::string SelectSessions() {
  return std::string("SELECT id, started_at_ms, ended_at_ms, ") + kSessionColumns + " FROM sessions";
}

// A whole number of a row as an int: a value that a hand-edited or foreign file holds beyond
// int's range is clamped, not cut to its low bits.
int ColumnInt(sqlite3_stmt* stmt, int column) {
  return static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(stmt, column), INT_MIN, INT_MAX));
}

// One row of SelectSessions().
void ReadSession(sqlite3_stmt* stmt, SessionRecord& s) {
  s.id = sqlite3_column_int64(stmt, 0);
  s.startedAtMs = sqlite3_column_int64(stmt, 1);
  if (sqlite3_column_type(stmt, 2) != SQLITE_NULL) s.endedAtMs = sqlite3_column_int64(stmt, 2);
  if (const unsigned char* tag = sqlite3_column_text(stmt, 3))
    s.buildTag.assign(reinterpret_cast<const char*>(tag), static_cast<std::size_t>(sqlite3_column_bytes(stmt, 3)));
  s.score = ColumnInt(stmt, 4);
  s.timesEaten = ColumnInt(stmt, 5);
  s.timesJumped = ColumnInt(stmt, 6);
  s.timesDoubleJumped = ColumnInt(stmt, 7);
  s.timesFlew = ColumnInt(stmt, 8);
  s.stageReached = ColumnInt(stmt, 9);
  s.secondsPlayed = sqlite3_column_double(stmt, 10);
  if (sqlite3_column_type(stmt, 11) != SQLITE_NULL) s.squeezes = ColumnInt(stmt, 11);
  if (sqlite3_column_type(stmt, 12) != SQLITE_NULL) s.peakPercent = sqlite3_column_double(stmt, 12);
  if (sqlite3_column_type(stmt, 13) != SQLITE_NULL) s.nearMisses = ColumnInt(stmt, 13);
  if (sqlite3_column_type(stmt, 14) != SQLITE_NULL) s.medianPeakPercent = sqlite3_column_double(stmt, 14);
  if (sqlite3_column_type(stmt, 15) != SQLITE_NULL) s.medianHoldSeconds = sqlite3_column_double(stmt, 15);
  if (sqlite3_column_type(stmt, 16) != SQLITE_NULL) s.driftPercent = sqlite3_column_double(stmt, 16);
  if (sqlite3_column_type(stmt, 17) != SQLITE_NULL) s.fatigueNotices = ColumnInt(stmt, 17);
}

// An empty cell for a value a run does not have.
template <class T, class Show>
std::string Cell(const std::optional<T>& v, Show show) {
  return v ? show(*v) : std::string();
}

// {"Key":1,"Other":true}. Keys hold only letters, digits and '_', so nothing needs escaping;
// the longest dictionary fits the buffer.
std::size_t ParametersJson(const engine::AnalyticsParameters& p, char* out, std::size_t size) {
  std::size_t n = 0;
  auto put = [&](std::string_view s) {
    const std::size_t k = std::min(s.size(), size - n);
    std::memcpy(out + n, s.data(), k);
    n += k;
  };
  put("{");
  bool first = true;
  for (const auto& e : p) {
    if (!first) put(",");
    first = false;
    put("\"");
    put(e.Key());
    put("\":");
    if (e.value.kind == engine::AnalyticsValue::Kind::Bool) {
      put(e.value.value ? "true" : "false");
    } else {
      char digits[16];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, e.value.value);
      put(std::string_view(digits, ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0));
    }
  }
  put("}");
  return n;
}

// "2026-01-01T00:01:30Z" for Unix milliseconds, by the civil calendar (no time-zone library).
std::string IsoTime(std::int64_t ms) {
  std::int64_t seconds = ms / 1000;
  if (ms < 0 && ms % 1000 != 0) --seconds;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to year, month, day (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                              static_cast<long long>(year), static_cast<long long>(month),
                              static_cast<long long>(day), static_cast<long long>(rest / 3600),
                              static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
}

std::string Number(double v) {
  char text[32];
#if defined(__cpp_lib_to_chars)
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : "";
#else
  // libc++ 13 (the browser build's) has no floating-point to_chars; its C library formats in
  // the classic locale there.
  const int n = std::snprintf(text, sizeof text, "%.2f", v);
  return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text, static_cast<std::size_t>(n)) : "";
#endif
}

// Moves `path` and its WAL side files aside; returns where the database went.
std::string MoveAside(const std::string& path, std::string& error) {
  std::string aside = path + ".damaged";
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(engine::FilePath(aside), ec)); ++n)
    aside = path + ".damaged." + std::to_string(n);
  // The database is closed by now: Windows moves no file that is open.
  fs::rename(engine::FilePath(path), engine::FilePath(aside), ec);
  if (ec) {
    error = ec.message();
    return "";
  }
  for (const char* side : {"-wal", "-shm"}) {
    const std::string from = path + side;
    if (fs::exists(fs::symlink_status(engine::FilePath(from), ec)))
      fs::rename(engine::FilePath(from), engine::FilePath(aside + side), ec);
  }
  return aside;
}

}  // namespace

AnalyticsStore::AnalyticsStore(std::string path, Clock clock)
    : QueuedAnalyticsService(std::move(clock)), path_(std::move(path)), description_("SQLite store at " + path_) {}

AnalyticsStore::~AnalyticsStore() {
  if (db_ && Queued() > 0) Flush();
  Close();
}

std::shared_ptr<AnalyticsStore> AnalyticsStore::Open(const std::string& path, std::string& error, Clock clock) {
  std::shared_ptr<AnalyticsStore> store(new AnalyticsStore(path, std::move(clock)));
  const fs::path target = engine::FilePath(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    error = "cannot make the folder " + engine::PathText(target.parent_path()) + ": " + ec.message();
    return nullptr;
  }
  std::string reason;
  bool damaged = false;
  if (store->OpenDatabase(reason, damaged)) return store;
  store->Close();
  // Only a file that is there and is not a sound database of ours is moved. One we may not
  // open, or a newer version's, stays as it is and the run goes on without it.
  if (!damaged || !fs::is_regular_file(fs::symlink_status(engine::FilePath(path), ec))) {
    error = path + ": " + reason;
    return nullptr;
  }
  std::string moveError;
  const std::string aside = MoveAside(path, moveError);
  if (aside.empty()) {
    error = path + " is damaged (" + reason + ") and could not be moved aside: " + moveError;
    return nullptr;
  }
  engine::Log("Analytics: " + path + " is damaged (" + reason + "); moved it to " + aside +
              " and starting a new one");
  if (store->OpenDatabase(reason, damaged)) return store;
  store->Close();
  error = path + ": " + reason;
  return nullptr;
}

bool AnalyticsStore::Execute(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

bool AnalyticsStore::OpenDatabase(std::string& reason, bool& damaged) {
  damaged = false;
  auto isDamage = [](int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT;
  };
  const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    damaged = isDamage(rc);
    return false;
  }
  sqlite3_busy_timeout(db_, kSessionWaitMs);
  sqlite3_extended_result_codes(db_, 1);

  // A file that is not a database fails here ("file is not a database").
  sqlite3_stmt* check = nullptr;
  if (const int prc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr); prc != SQLITE_OK) {
    reason = sqlite3_errmsg(db_);
    damaged = isDamage(prc);
    return false;
  }
  const int step = sqlite3_step(check);
  damaged = step == SQLITE_ROW || isDamage(step);
  const unsigned char* verdict = step == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
  const std::string verdictText = verdict ? reinterpret_cast<const char*>(verdict) : sqlite3_errmsg(db_);
  sqlite3_finalize(check);
  if (verdictText != "ok") {
    reason = verdictText;
    return false;
  }
  damaged = false;

  sqlite3_stmt* version = nullptr;
  int userVersion = 0;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
      sqlite3_step(version) == SQLITE_ROW)
    userVersion = sqlite3_column_int(version, 0);
  sqlite3_finalize(version);
  if (userVersion > kSchemaVersion) {
    reason = "made by a newer version of the game (schema " + std::to_string(userVersion) + ")";
    return false;
  }

  if (!Execute("PRAGMA journal_mode=WAL", reason) || !Execute("PRAGMA synchronous=NORMAL", reason) ||
      !Execute(kSchema, reason) || !AddMissingColumns(reason) ||
      !Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), reason)) {
    damaged = isDamage(sqlite3_errcode(db_));
    return false;
  }

  // "col, col, ..." to "?2,?3,..." and "col=?2, col=?3, ...".
  const std::string cols = kSessionColumns;
  std::string values, sets;
  for (std::size_t at = 0, n = 2; at < cols.size(); ++n) {
    const std::size_t comma = std::min(cols.find(',', at), cols.size());
    const std::string name = cols.substr(at, comma - at), place = "?" + std::to_string(n);
    values += "," + place;
    sets += (sets.empty() ? "" : ", ") + name + "=" + place;
    at = comma + 2;
  }
  const std::string begin = "INSERT INTO sessions(started_at_ms, " + cols + ") VALUES(?1" + values + ")";
  const std::string end = "UPDATE sessions SET ended_at_ms=?1, " + sets + " WHERE id=?" +
                          std::to_string(kSessionValues + 2);
  const struct {
    const char* sql;
    sqlite3_stmt** stmt;
  } statements[] = {
      {"INSERT INTO events(sent_at_ms, name, parameters) VALUES(?1, ?2, ?3)", &insertEvent_},
      {begin.c_str(), &beginSession_},
      {end.c_str(), &endSession_},
      {"BEGIN IMMEDIATE", &beginTransaction_},
      {"COMMIT", &commit_},
      {"ROLLBACK", &rollback_},
  };
  for (const auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
      // Tables of the same names with other columns: not a database of ours.
      reason = sqlite3_errmsg(db_);
      damaged = true;
      return false;
    }
  }
  return true;
}

bool AnalyticsStore::AddMissingColumns(std::string& error) {
  std::vector<std::string> have;
  sqlite3_stmt* info = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info('sessions')", -1, &info, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  while (sqlite3_step(info) == SQLITE_ROW)
    if (const unsigned char* name = sqlite3_column_text(info, 0)) have.emplace_back(reinterpret_cast<const char*>(name));
  sqlite3_finalize(info);
  for (const auto& [name, type] : kAddedSessionColumns)
    if (std::find(have.begin(), have.end(), name) == have.end() &&
        !Execute(("ALTER TABLE sessions ADD COLUMN " + std::string(name) + " " + type).c_str(), error))
      return false;
  return true;
}

void AnalyticsStore::Close() {
  for (sqlite3_stmt** s : {&insertEvent_, &beginSession_, &endSession_, &beginTransaction_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void AnalyticsStore::ReportWriteFailure(const std::string& what) {
  if (failing_) return;
  failing_ = true;
  engine::Log("Analytics: could not " + what + " in " + path_ + ": " + sqlite3_errmsg(db_));
}

engine::AnalyticsResult AnalyticsStore::Write(std::span<const engine::QueuedAnalyticsEvent> events) {
  if (!db_) return engine::AnalyticsResult::StorageError;
  sqlite3_busy_timeout(db_, 0);
  struct RestoreWait {
    sqlite3* db;
    ~RestoreWait() { sqlite3_busy_timeout(db, kSessionWaitMs); }
  } restore{db_};
  auto step = [](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  };
  if (!step(beginTransaction_)) {
    ReportWriteFailure("begin writing " + std::to_string(events.size()) + " events");
    return engine::AnalyticsResult::StorageError;
  }
  char json[512];
  for (const auto& e : events) {
    const std::size_t n = ParametersJson(e.parameters, json, sizeof json);
    const std::string_view name = e.Name();
    sqlite3_bind_int64(insertEvent_, 1, e.sentAtMs);
    sqlite3_bind_text(insertEvent_, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insertEvent_, 3, json, static_cast<int>(n), SQLITE_STATIC);
    const bool ok = step(insertEvent_);
    sqlite3_clear_bindings(insertEvent_);
    if (!ok) {
      ReportWriteFailure("write " + std::to_string(events.size()) + " events");
      step(rollback_);
      return engine::AnalyticsResult::StorageError;
    }
  }
  if (!step(commit_)) {
    ReportWriteFailure("commit " + std::to_string(events.size()) + " events");
    step(rollback_);
    return engine::AnalyticsResult::StorageError;
  }
  failing_ = false;
  return engine::AnalyticsResult::Ok;
}

void AnalyticsStore::BindSession(sqlite3_stmt* stmt, const SessionRecord& s) {
  sqlite3_bind_text(stmt, 2, s.buildTag.data(), static_cast<int>(s.buildTag.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 3, s.score);
  sqlite3_bind_int(stmt, 4, s.timesEaten);
  sqlite3_bind_int(stmt, 5, s.timesJumped);
  sqlite3_bind_int(stmt, 6, s.timesDoubleJumped);
  sqlite3_bind_int(stmt, 7, s.timesFlew);
  sqlite3_bind_int(stmt, 8, s.stageReached);
  sqlite3_bind_double(stmt, 9, s.secondsPlayed);
  if (s.squeezes)
    sqlite3_bind_int(stmt, 10, *s.squeezes);
  else
    sqlite3_bind_null(stmt, 10);
  if (s.peakPercent)
    sqlite3_bind_double(stmt, 11, *s.peakPercent);
  else
    sqlite3_bind_null(stmt, 11);
  auto bindInt = [stmt](int at, const std::optional<int>& v) {
    v ? sqlite3_bind_int(stmt, at, *v) : sqlite3_bind_null(stmt, at);
  };
  auto bindReal = [stmt](int at, const std::optional<double>& v) {
    v ? sqlite3_bind_double(stmt, at, *v) : sqlite3_bind_null(stmt, at);
  };
  bindInt(12, s.nearMisses);
  bindReal(13, s.medianPeakPercent);
  bindReal(14, s.medianHoldSeconds);
  bindReal(15, s.driftPercent);
  bindInt(16, s.fatigueNotices);
}

std::int64_t AnalyticsStore::BeginSession(const SessionRecord& session) {
  if (!db_) return 0;
  sqlite3_bind_int64(beginSession_, 1, Now());
  BindSession(beginSession_, session);
  const bool ok = sqlite3_step(beginSession_) == SQLITE_DONE;
  sqlite3_reset(beginSession_);
  sqlite3_clear_bindings(beginSession_);
  if (!ok) {
    ReportWriteFailure("record the start of a run");
    return 0;
  }
  return sqlite3_last_insert_rowid(db_);
}

void AnalyticsStore::EndSession(std::int64_t id, const SessionRecord& session) {
  if (!db_ || id <= 0) return;
  sqlite3_bind_int64(endSession_, 1, Now());
  BindSession(endSession_, session);
  sqlite3_bind_int64(endSession_, kSessionValues + 2, id);
  const bool ok = sqlite3_step(endSession_) == SQLITE_DONE;
  sqlite3_reset(endSession_);
  sqlite3_clear_bindings(endSession_);
  if (!ok) {
    ReportWriteFailure("record the end of a run");
    return;
  }
  // A browser keeps the database in IndexedDB: the run is copied there now.
  engine::system::PersistUserData();
}

bool AnalyticsStore::ForEachSession(const std::function<void(const SessionRecord&)>& visit, std::string& error) {
  if (!db_) {
    error = "no database";
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = SelectSessions() + " ORDER BY id";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SessionRecord s;
    ReadSession(stmt, s);
    visit(s);
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

HistoryExcerpt AnalyticsStore::ReadRecent(int limit) {
  HistoryExcerpt out;
  out.kept = true;
  if (!db_) {
    out.error = "no database";
    return out;
  }
  auto fail = [&] {
    out.error = sqlite3_errmsg(db_);
    out.runs.clear();
    out.finishedRuns = 0;
    out.bestScore = 0;
  };
  sqlite3_stmt* stmt = nullptr;
  // The best of every finished run, not only of those shown.
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*), MAX(score) FROM sessions WHERE ended_at_ms IS NOT NULL", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    fail();
    return out;
  }
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    out.finishedRuns = ColumnInt(stmt, 0);
    out.bestScore = ColumnInt(stmt, 1);
  } else {
    fail();
  }
  sqlite3_finalize(stmt);
  if (!out.error.empty()) return out;
  const std::string sql = SelectSessions() + " WHERE ended_at_ms IS NOT NULL ORDER BY id DESC LIMIT ?1";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    fail();
    return out;
  }
  sqlite3_bind_int(stmt, 1, std::clamp(limit, 0, kMostRunsRead));
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ReadSession(stmt, out.runs.emplace_back());
  if (rc != SQLITE_DONE) fail();
  sqlite3_finalize(stmt);
  return out;
}

long long AnalyticsStore::CountEvents() {
  if (!db_) return -1;
  sqlite3_stmt* stmt = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM events", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool ExportHistoryCsv(AnalyticsStore& store, const std::string& csvPath, std::string& error, int* rows) {
  const std::string temp = csvPath + ".tmp";
  std::ofstream out(engine::FilePath(temp), std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + csvPath + ": " + std::strerror(errno);
    return false;
  }
  out << "id,started,ended,build,score,times_eaten,times_jumped,times_double_jumped,times_flew,stage_reached,"
         "seconds_played,squeezes,peak_percent,near_misses,median_peak_percent,median_hold_seconds,drift_percent,"
         "fatigue_notices\r\n";
  int count = 0;
  std::string readError;
  const bool read = store.ForEachSession(
      [&](const SessionRecord& s) {
        out << s.id << ',' << IsoTime(s.startedAtMs) << ',' << (s.endedAtMs ? IsoTime(*s.endedAtMs) : "") << ','
            << CsvField(s.buildTag) << ',' << s.score << ',' << s.timesEaten << ',' << s.timesJumped << ','
            << s.timesDoubleJumped << ',' << s.timesFlew << ',' << s.stageReached << ',' << Number(s.secondsPlayed)
            << ',' << (s.squeezes ? std::to_string(*s.squeezes) : "") << ','
            << (s.peakPercent ? Number(*s.peakPercent) : "") << ','
            << Cell(s.nearMisses, [](int v) { return std::to_string(v); }) << ','
            << Cell(s.medianPeakPercent, Number) << ',' << Cell(s.medianHoldSeconds, Number) << ','
            << Cell(s.driftPercent, Number) << ',' << Cell(s.fatigueNotices, [](int v) { return std::to_string(v); })
            << "\r\n";
        ++count;
      },
      readError);
  out.flush();
  const bool written = static_cast<bool>(out);
  out.close();
  std::error_code ec;
  if (!read || !written || out.fail()) {
    fs::remove(engine::FilePath(temp), ec);
    error = !read ? "cannot read the history from " + store.path() + ": " + readError
                  : "cannot write " + csvPath + " (is the disk full?)";
    return false;
  }
  fs::rename(engine::FilePath(temp), engine::FilePath(csvPath), ec);
  if (ec) {
    fs::remove(engine::FilePath(temp), ec);
    error = "cannot write " + csvPath + ": " + ec.message();
    return false;
  }
  if (rows) *rows = count;
  return true;
}

}  // namespace game
