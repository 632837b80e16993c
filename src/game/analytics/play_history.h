#pragma once
// The player's history: one session per scored run, kept where the analytics service
// keeps its events (the local store), or shown in the trace in headless runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

struct SessionRecord {
  std::int64_t id = 0;
  std::int64_t startedAtMs = 0;  // Unix time in milliseconds
  std::optional<std::int64_t> endedAtMs;  // empty while the run goes on (or when the process was killed)
  std::string buildTag;
  int score = 0;  // creatures eaten
  int timesEaten = 0;
  int timesJumped = 0;
  int timesDoubleJumped = 0;
  int timesFlew = 0;
  int stageReached = 0;
  double secondsPlayed = 0;  // real seconds of unpaused play
  // With a device only.
  std::optional<int> squeezes;
  std::optional<double> peakPercent;  // the highest level, in percent of the calibrated clenched level
  // The effort of the run, with a device only. Peaks and the drift are in percent of the
  // calibrated span (relaxed 0, clenched 100).
  std::optional<int> nearMisses;             // rises past the release threshold that fell back short of a squeeze
  std::optional<double> medianPeakPercent;   // the median of the squeezes' peaks
  std::optional<double> medianHoldSeconds;   // the median time a squeeze was held
  std::optional<double> driftPercent;        // the farthest the followed rest level moved (signed)
  std::optional<int> fatigueNotices;         // "rest your hand" notices shown
};

// What the history page shows, read when it opens.
struct HistoryExcerpt {
  bool kept = false;                // false: this run keeps no history at all
  std::string error;                // why the kept history could not be read (then nothing else is set)
  std::vector<SessionRecord> runs;  // the last finished runs, newest first
  int finishedRuns = 0;             // every finished run kept
  int bestScore = 0;                // the highest score of them all
};

class PlayHistory {
 public:
  virtual ~PlayHistory() = default;
  // The last `limit` finished runs (runs still going, or cut off before their end, have no
  // final values) and the best score of all. Nothing kept by default.
  virtual HistoryExcerpt ReadRecent(int /*limit*/) { return {}; }
  // Records the start of a run and returns its id (0 when nothing is kept). The service stamps the time.
  virtual std::int64_t BeginSession(const SessionRecord& session) = 0;
  // Records the end of the run begun as `id`, with its final values.
  virtual void EndSession(std::int64_t id, const SessionRecord& session) = 0;
};

class NullPlayHistory : public PlayHistory {
 public:
  std::int64_t BeginSession(const SessionRecord&) override { return 0; }
  void EndSession(std::int64_t, const SessionRecord&) override {}
};

// Each begin and end as a "session" trace record.
class TracePlayHistory : public PlayHistory {
 public:
  explicit TracePlayHistory(engine::Engine& engine) : engine_(engine) {}
  std::int64_t BeginSession(const SessionRecord& session) override;
  void EndSession(std::int64_t id, const SessionRecord& session) override;

 private:
  engine::Engine& engine_;
  std::int64_t nextId_ = 1;
};

// The engine's history service, or a null one.
PlayHistory& HistoryOf(engine::Engine& engine);
void InstallHistory(engine::Engine& engine, std::shared_ptr<PlayHistory> history);

}  // namespace game
