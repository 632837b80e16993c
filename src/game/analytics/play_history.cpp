/*
 * Supplies the trace-backed history and the lookup that finds whichever history the engine holds.
 * A run passes through as a pair of calls: BeginSession hands out an id, and EndSession repeats
 * that id beside the final values, so the two trace records can be matched.
 */
#include "game/analytics/play_history.h"

#include "engine/engine.h"

namespace game {

std::int64_t TracePlayHistory::BeginSession(const SessionRecord& session) {
  // Ids count up from 1, so they never equal the 0 that NullPlayHistory returns.
  const std::int64_t id = nextId_++;
  engine_.Trace("session", {{"event", "begin"}, {"id", static_cast<long long>(id)}, {"buildTag", session.buildTag}});
  return id;
}

void TracePlayHistory::EndSession(std::int64_t id, const SessionRecord& s) {
  // Absent optionals are written as -1, which no count can reach; driftPercent is signed, so it
  // falls back to 0 instead.
  engine_.Trace("session", {{"event", "end"},
                            {"id", static_cast<long long>(id)},
                            {"score", s.score},
                            {"timesEaten", s.timesEaten},
                            {"timesJumped", s.timesJumped},
                            {"timesDoubleJumped", s.timesDoubleJumped},
                            {"timesFlew", s.timesFlew},
                            {"stageReached", s.stageReached},
                            {"secondsPlayed", s.secondsPlayed},
                            {"squeezes", s.squeezes.value_or(-1)},
                            {"peakPercent", s.peakPercent.value_or(-1.0)},
                            {"nearMisses", s.nearMisses.value_or(-1)},
                            {"medianPeakPercent", s.medianPeakPercent.value_or(-1.0)},
                            {"medianHoldSeconds", s.medianHoldSeconds.value_or(-1.0)},
                            {"driftPercent", s.driftPercent.value_or(0.0)},
                            {"fatigueNotices", s.fatigueNotices.value_or(-1)}});
}

PlayHistory& HistoryOf(engine::Engine& engine) {
  // The fallback holds no state, so one instance can serve every engine.
  static NullPlayHistory none;
  PlayHistory* history = engine.GetService<PlayHistory>();
  return history ? *history : none;
}

void InstallHistory(engine::Engine& engine, std::shared_ptr<PlayHistory> history) {
  engine.SetService<PlayHistory>(std::move(history));
}

}  // namespace game
