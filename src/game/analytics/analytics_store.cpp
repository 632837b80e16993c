#include "game/analytics/analytics_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/file_path.h"
#include "engine/core/log.h"
#include "engine/platform/system.h"
#include "engine/settings/durable_file.h"

namespace game {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 2;
// How long opening waits for another program's write to finish (before the first frame).
constexpr int kOpenWaitMs = 2000;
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
  if (std::fabs(v) < 0.005) v = 0;  // no "-0.00"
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

// The columns of `table` in `to`, in its order, that `from` has as well ("id" first).
std::vector<std::string> SharedColumns(sqlite3* from, sqlite3* to, const char* table) {
  auto columns = [table](sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("PRAGMA table_info(") + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(stmt, 1)) names.emplace_back(reinterpret_cast<const char*>(name));
    sqlite3_finalize(stmt);
    return names;
  };
  const std::vector<std::string> there = columns(from);
  std::vector<std::string> shared;
  for (const std::string& c : columns(to))
    if (std::find(there.begin(), there.end(), c) != there.end()) shared.push_back(c);
  if (shared.empty() || shared.front() != "id") shared.clear();
  return shared;
}

struct Salvaged {
  long long saved = 0;
  long long lost = 0;       // rows of rowids that could not be read (rows are never deleted, so they are dense)
  bool uncounted = false;   // the rows past some rowid could not be reached or counted
};

// Copies every row of `table` that can still be read from the damaged `from` into `to`. A scan
// by rowid stops at a page that cannot be read; the first rowid past it that can be sought is
// found by doubling steps and then halving them, and the scan goes on from there.
Salvaged CopyReadable(sqlite3* from, sqlite3* to, const char* table) {
  Salvaged out;
  const std::vector<std::string> cols = SharedColumns(from, to, table);
  if (cols.empty()) {
    out.uncounted = true;
    return out;
  }
  std::string list, marks;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    list += (i ? ", " : "") + cols[i];
    marks += i ? ",?" : "?";
  }
  const std::string select = "SELECT " + list + " FROM " + table + " WHERE id >= ?1 ORDER BY id";
  const std::string insert = std::string("INSERT INTO ") + table + "(" + list + ") VALUES(" + marks + ")";
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  if (sqlite3_prepare_v2(from, select.c_str(), -1, &read, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(to, insert.c_str(), -1, &write, nullptr) != SQLITE_OK) {
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    out.uncounted = true;
    return out;
  }
  // Whether rows from rowid `at` on can be sought.
  auto reachable = [&](std::int64_t at) {
    sqlite3_bind_int64(read, 1, at);
    const int rc = sqlite3_step(read);
    sqlite3_reset(read);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  // The game's rows are numbered from 1.
  std::int64_t next = 1;
  for (;;) {
    sqlite3_bind_int64(read, 1, next);
    int rc;
    bool end = false;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
      const std::int64_t id = sqlite3_column_int64(read, 0);
      for (int i = 0; i < static_cast<int>(cols.size()); ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
      if (sqlite3_step(write) == SQLITE_DONE)
        ++out.saved;
      else
        ++out.lost;
      sqlite3_reset(write);
      if (id == kLast) {
        end = true;
        break;
      }
      next = id + 1;
    }
    sqlite3_reset(read);
    if (end || rc == SQLITE_DONE) break;
    // Rows from `next` on cannot be read in order.
    std::int64_t bad = next, good = 0;
    bool found = false;
    for (std::int64_t stride = 1; next <= kLast - stride; stride *= 2) {
      if (reachable(next + stride)) {
        good = next + stride;
        found = true;
        break;
      }
      bad = next + stride;
      if (stride > kLast / 2) break;
    }
    if (!found) {
      out.uncounted = true;
      break;
    }
    while (good - bad > 1) {
      const std::int64_t mid = bad + (good - bad) / 2;
      (reachable(mid) ? good : bad) = mid;
    }
    out.lost += good - next;
    next = good;
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  return out;
}

// The check's report ("*** in database main ***\nPage 36: ...") as one short line of the log.
std::string OneLine(std::string text) {
  constexpr std::string_view kHeader = "*** in database main ***\n";
  if (text.rfind(kHeader, 0) == 0) text.erase(0, kHeader.size());
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
  constexpr std::size_t kLongest = 200;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

std::string Count(long long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

// Makes a new database at `fresh` with every run and event that can still be read from the
// damaged one at path_. False when not even the new one could be made.
bool AnalyticsStore::Salvage(const std::string& fresh, std::string& said) {
  sqlite3* to = nullptr;
  sqlite3* from = nullptr;
  bool made = sqlite3_open_v2(fresh.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  char* message = nullptr;
  const std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  made = made && sqlite3_exec(to, kSchema, nullptr, nullptr, &message) == SQLITE_OK &&
         sqlite3_exec(to, version.c_str(), nullptr, nullptr, &message) == SQLITE_OK &&
         sqlite3_exec(to, "BEGIN", nullptr, nullptr, &message) == SQLITE_OK;
  sqlite3_free(message);
  // The whole of today's table, so the later columns' values are kept too.
  for (const auto& [name, type] : kAddedSessionColumns) {
    const std::string add = "ALTER TABLE sessions ADD COLUMN " + std::string(name) + " " + type;
    made = made && sqlite3_exec(to, add.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  Salvaged runs, events;
  if (made && sqlite3_open_v2(path_.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    runs = CopyReadable(from, to, "sessions");
    events = CopyReadable(from, to, "events");
  }
  if (from) sqlite3_close(from);
  made = made && sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (to) sqlite3_close(to);
  if (!made) return false;
  if (runs.saved + events.saved == 0) {
    said = "no run or event could be read from it";
  } else {
    said = "kept what could still be read from it: " + Count(runs.saved, "run", "runs") + " and " +
           Count(events.saved, "event", "events");
  }
  if (runs.lost + events.lost > 0)
    said += "; lost " + Count(runs.lost, "run", "runs") + " and " + Count(events.lost, "event", "events");
  if ((runs.uncounted || events.uncounted) && runs.saved + events.saved > 0)
    said += runs.lost + events.lost > 0 ? " and more that cannot be counted" : "; lost more that cannot be counted";
  return true;
}

AnalyticsStore::AnalyticsStore(std::string path, Clock clock)
    : QueuedAnalyticsService(std::move(clock)), path_(std::move(path)), description_("SQLite store at " + path_) {}

AnalyticsStore::~AnalyticsStore() {
  if (db_ && (Queued() > 0 || !runs_.empty())) {
    // No frame is left to wait for: give another program's write a moment to finish.
    SetWait(kExitWaitMs);
    if (Flush() != engine::AnalyticsResult::Ok)
      engine::Log("Analytics: " + path_ + " is still held by another program; lost " + std::to_string(runs_.size()) +
                  " runs and " + std::to_string(Queued()) + " events that waited for it");
  }
  Close();
}

void AnalyticsStore::SetWait(int ms) { waitMs_ = ms; }

int AnalyticsStore::OnBusy(void* self, int tries) {
  auto* store = static_cast<AnalyticsStore*>(self);
  if (tries >= store->waitMs_) return 0;
  ++store->waits_;
  sqlite3_sleep(1);
  return 1;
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
  // What can still be read goes into a new database first; the damaged one is kept aside.
  const std::string fresh = path + ".salvage-" + std::to_string(engine::durable::ProcessId());
  fs::remove(engine::FilePath(fresh), ec);
  std::string said;
  const bool salvaged = store->Salvage(fresh, said);
  std::string moveError;
  const std::string aside = MoveAside(path, moveError);
  if (aside.empty()) {
    fs::remove(engine::FilePath(fresh), ec);
    error = path + " is damaged (" + reason + ") and could not be moved aside: " + moveError;
    return nullptr;
  }
  if (salvaged) {
    fs::rename(engine::FilePath(fresh), engine::FilePath(path), ec);
    if (ec) said = "could not keep what was read from it (" + ec.message() + ")";
  } else {
    said = "could not make a new one to keep what could be read from it";
  }
  fs::remove(engine::FilePath(fresh), ec);
  engine::Log("Analytics: " + path + " is damaged (" + reason + "); moved it to " + aside +
              " and starting a new one; " + said);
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
  sqlite3_busy_handler(db_, OnBusy, this);
  SetWait(kOpenWaitMs);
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
    reason = OneLine(verdictText);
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

  // Only what must change is written: another program may hold the database meanwhile.
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!Execute("PRAGMA journal_mode=WAL", reason) || !Execute("PRAGMA synchronous=NORMAL", reason) ||
      !Execute(kSchema, reason) || !AddMissingColumns(reason) ||
      (userVersion != kSchemaVersion && !Execute(setVersion.c_str(), reason))) {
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
  // From here on no frame waits for the database.
  SetWait(0);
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

engine::AnalyticsResult AnalyticsStore::SendCustomEvent(std::string_view name,
                                                        const engine::AnalyticsParameters& parameters) {
  const engine::AnalyticsResult result = QueuedAnalyticsService::SendCustomEvent(name, parameters);
  if (result == engine::AnalyticsResult::QueueFull && lostEvents_++ == 0)
    engine::Log("Analytics: " + std::to_string(Queued()) + " events wait for " + path_ +
                " already; the ones sent from now on until it frees are lost");
  return result;
}

engine::AnalyticsResult AnalyticsStore::Flush() {
  if (!db_) return engine::AnalyticsResult::StorageError;
  if (Queued() > 0) return QueuedAnalyticsService::Flush();
  if (runs_.empty()) return engine::AnalyticsResult::Ok;
  return Write({});
}

bool AnalyticsStore::WriteRuns(std::vector<std::pair<std::int64_t, std::int64_t>>& begun) {
  for (WaitingRun& run : runs_) {
    std::int64_t row = run.rowId;
    if (row == 0) {
      sqlite3_bind_int64(beginSession_, 1, run.startedAtMs);
      BindSession(beginSession_, run.record);
      const bool ok = sqlite3_step(beginSession_) == SQLITE_DONE;
      sqlite3_reset(beginSession_);
      sqlite3_clear_bindings(beginSession_);
      if (!ok) return false;
      row = sqlite3_last_insert_rowid(db_);
      begun.emplace_back(run.handle, row);
    }
    if (run.endedAtMs) {
      sqlite3_bind_int64(endSession_, 1, *run.endedAtMs);
      BindSession(endSession_, run.record);
      sqlite3_bind_int64(endSession_, kSessionValues + 2, row);
      const bool ok = sqlite3_step(endSession_) == SQLITE_DONE;
      sqlite3_reset(endSession_);
      sqlite3_clear_bindings(endSession_);
      if (!ok) return false;
    }
  }
  return true;
}

engine::AnalyticsResult AnalyticsStore::Write(std::span<const engine::QueuedAnalyticsEvent> events) {
  if (!db_) return engine::AnalyticsResult::StorageError;
  const std::size_t runs = runs_.size();
  const std::string what = std::to_string(runs) + " runs and " + std::to_string(events.size()) + " events";
  auto step = [](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  };
  auto fail = [&](const char* doing) {
    ReportWriteFailure(std::string(doing) + " " + what);
    if (!sqlite3_get_autocommit(db_)) step(rollback_);
    waited_ = true;
    return engine::AnalyticsResult::StorageError;
  };
  if (!step(beginTransaction_)) return fail("begin writing");
  // The rows the starts get; kept only once the transaction is in.
  std::vector<std::pair<std::int64_t, std::int64_t>> begun;
  if (!WriteRuns(begun)) return fail("write");
  char json[512];
  for (const auto& e : events) {
    const std::size_t n = ParametersJson(e.parameters, json, sizeof json);
    const std::string_view name = e.Name();
    sqlite3_bind_int64(insertEvent_, 1, e.sentAtMs);
    sqlite3_bind_text(insertEvent_, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insertEvent_, 3, json, static_cast<int>(n), SQLITE_STATIC);
    const bool ok = step(insertEvent_);
    sqlite3_clear_bindings(insertEvent_);
    if (!ok) return fail("write");
  }
  if (!step(commit_)) return fail("commit");
  for (const auto& [handle, row] : begun) rowOf_[handle] = row;
  for (const WaitingRun& run : runs_)
    if (run.endedAtMs) rowOf_.erase(run.handle);
  const bool ended = std::any_of(runs_.begin(), runs_.end(), [](const WaitingRun& r) { return r.endedAtMs.has_value(); });
  runs_.clear();
  // A browser keeps the database in IndexedDB: a run that ended is copied there now.
  if (ended) engine::system::PersistUserData();
  if (waited_ || lostEvents_ > 0 || lostRuns_ > 0) {
    std::string line = "Analytics: " + path_ + " is free again; wrote the " + what + " that waited for it";
    if (lostEvents_ > 0 || lostRuns_ > 0)
      line += "; lost " + std::to_string(lostRuns_) + " runs and " + std::to_string(lostEvents_) +
              " events that came past the most that may wait (" + std::to_string(kMostRunsWaiting) + " runs, " +
              std::to_string(kDefaultQueueLimit) + " events)";
    engine::Log(line);
    lostEvents_ = lostRuns_ = 0;
    waited_ = false;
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
  // Written with the frame's events at the next flush.
  if (runs_.size() >= kMostRunsWaiting) {
    if (lostRuns_++ == 0)
      engine::Log("Analytics: " + std::to_string(runs_.size()) + " runs wait for " + path_ +
                  " already; the ones begun from now on until it frees are lost");
    return 0;
  }
  WaitingRun& run = runs_.emplace_back();
  run.handle = nextHandle_++;
  run.startedAtMs = Now();
  run.record = session;
  return run.handle;
}

void AnalyticsStore::EndSession(std::int64_t id, const SessionRecord& session) {
  if (!db_ || id <= 0) return;
  for (WaitingRun& run : runs_) {
    if (run.handle != id) continue;
    run.record = session;
    run.endedAtMs = Now();
    return;
  }
  const auto row = rowOf_.find(id);
  if (row == rowOf_.end()) return;
  // Its start is written: only the end waits, for which a place is always found.
  WaitingRun& run = runs_.emplace_back();
  run.handle = id;
  run.rowId = row->second;
  run.endedAtMs = Now();
  run.record = session;
}

bool AnalyticsStore::ForEachSession(const std::function<void(const SessionRecord&)>& visit, std::string& error) {
  if (!db_) {
    error = "no database";
    return false;
  }
  // The runs that wait go in first when they can; a reader sees all that was sent.
  Flush();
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
  Flush();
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

std::string CsvText(std::string_view text) {
  // A spreadsheet runs a cell that starts with one of these as a formula. The usual guard:
  // a leading apostrophe, which spreadsheets show as text and do not run, in a quoted field.
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
    return CsvField(text);
  std::string quoted = "\"'";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

namespace {

// The start of the header of every history CSV this game writes (later columns may be added).
constexpr std::string_view kCsvHeaderStart = "id,started,ended,build,";

// Whether the export may write `target` (the file, links followed): never one of the
// store's own files; a file there already only when it is empty, one of our CSVs, or `force`.
bool MayWriteCsv(const std::string& storePath, const fs::path& target, const std::string& shown, bool force,
                 std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  const bool exists = fs::exists(status);
  for (const char* side : {"", "-wal", "-shm", "-journal"}) {
    const fs::path file = engine::FilePath(storePath + side);
    std::error_code e1, e2;
    // A side file not there yet counts too: SQLite would take a file at its name as its own.
    const bool same = exists && fs::exists(file, e1) ? fs::equivalent(target, file, e1)
                                                     : fs::weakly_canonical(target, e1) == fs::weakly_canonical(file, e2);
    if (same) {
      error = "cannot write " + shown + ": it is the history's own database (" + storePath + side +
              "); choose another file";
      return false;
    }
  }
  if (!exists) return true;
  if (fs::is_directory(status)) {
    error = "cannot write " + shown + ": " + std::make_error_code(std::errc::is_a_directory).message();
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = "cannot write " + shown + ": it is not a regular file";
    return false;
  }
  if (force) return true;
  std::string head;
  if (const engine::durable::FileResult read =
          engine::durable::ReadBounded(engine::PathText(target), kCsvHeaderStart.size(), head);
      !read.ok) {
    error = "cannot write " + shown + ": cannot read it to see what it holds (" + read.error + ")";
    return false;
  }
  if (head.empty() || head == kCsvHeaderStart) return true;
  error = shown + " is not a history CSV of this game, so it is left as it is (--force writes over it)";
  return false;
}

}  // namespace

bool ExportHistoryCsv(AnalyticsStore& store, const std::string& csvPath, std::string& error, int* rows,
                      bool force) {
  // The file a link leads to is the one written; the link stays.
  const fs::path target = engine::durable::FollowLinks(engine::FilePath(csvPath));
  if (!MayWriteCsv(store.path(), target, csvPath, force, error)) return false;
  engine::durable::RemoveStaleTemporaries(target);
  std::string text =
      "id,started,ended,build,score,times_eaten,times_jumped,times_double_jumped,times_flew,stage_reached,"
      "seconds_played,squeezes,peak_percent,near_misses,median_peak_percent,median_hold_seconds,drift_percent,"
      "fatigue_notices\r\n";
  int count = 0;
  std::string readError;
  const bool read = store.ForEachSession(
      [&](const SessionRecord& s) {
        text += std::to_string(s.id) + ',' + IsoTime(s.startedAtMs) + ',' + (s.endedAtMs ? IsoTime(*s.endedAtMs) : "") +
                ',' + CsvText(s.buildTag) + ',' + std::to_string(s.score) + ',' + std::to_string(s.timesEaten) + ',' +
                std::to_string(s.timesJumped) + ',' + std::to_string(s.timesDoubleJumped) + ',' +
                std::to_string(s.timesFlew) + ',' + std::to_string(s.stageReached) + ',' + Number(s.secondsPlayed) +
                ',' + (s.squeezes ? std::to_string(*s.squeezes) : "") + ',' +
                (s.peakPercent ? Number(*s.peakPercent) : "") + ',' +
                Cell(s.nearMisses, [](int v) { return std::to_string(v); }) + ',' + Cell(s.medianPeakPercent, Number) +
                ',' + Cell(s.medianHoldSeconds, Number) + ',' + Cell(s.driftPercent, Number) + ',' +
                Cell(s.fatigueNotices, [](int v) { return std::to_string(v); }) + "\r\n";
        ++count;
      },
      readError);
  if (!read) {
    error = "cannot read the history from " + store.path() + ": " + readError;
    return false;
  }
  std::string temp;
  if (const engine::durable::FileResult written = engine::durable::ReplaceFile(target, text, temp); !written.ok) {
    error = "cannot write " + csvPath + ": " + written.error;
    return false;
  }
  if (rows) *rows = count;
  return true;
}

}  // namespace game
