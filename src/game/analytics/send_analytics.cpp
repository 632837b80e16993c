/*
 * Turns moments of a run into custom analytics events. Wake must come first: it finds the game
 * state and the service and builds the event names that the other methods use. Each reporting
 * method then fills parameters, passes them through Send and logs the result. Update flushes the
 * service and copies the counters every frame, and Destroyed reports from that copy.
 */
#include "game/analytics/send_analytics.h"

#include <vector>

#include "game/flow/game_state.h"

namespace game {

void SendAnalytics::Wake() {
  gameState_ = engine::MakeRef(scene().FindObjectOfType<GameState>());
  // The service lives as long as the engine; looking it up once keeps the frame step free of lookups.
  service_ = &engine::Analytics(engine());
  // Without a game state in the scene, the tag is the default of a freshly built GameState, so the
  // names still have a suffix.
  const std::string tag = gameState_ ? gameState_->buildTag : GameState().buildTag;
  gameStartedEvent_ = "GameStarted_" + tag;
  gameOverEvent_ = "GameOver_" + tag;
  gameProgressEvent_ = "GameProgress_" + tag;
  gameDestroyedEvent_ = "GameDestroyed_" + tag;
  // The names and the service are set before this exit because Update flushes even when sending is
  // off.
  if (!sendAnalytics) return;
  service_->EnableCustomEvent(gameStartedEvent_);
  service_->EnableCustomEvent(gameOverEvent_);
  service_->EnableCustomEvent(gameProgressEvent_);
}

// Clears first, so a reused object such as lastCounters_ carries nothing over. A missing game
// state gives four zeros, not an error.
void SendAnalytics::BuildCounters(engine::AnalyticsParameters& out) const {
  out.Clear();
  const GameState* s = gameState_.Get();
  out.Set("TimesEaten", static_cast<std::int32_t>(s ? s->timesEaten() : 0));
  out.Set("TimesJumped", static_cast<std::int32_t>(s ? s->timesJumped() : 0));
  out.Set("TimesDoubleJumped", static_cast<std::int32_t>(s ? s->timesDoubleJumped() : 0));
  out.Set("TimesFlew", static_cast<std::int32_t>(s ? s->timesFlew() : 0));
}

void SendAnalytics::Update() {
  service_->Flush();
  BuildCounters(lastCounters_);
}

engine::AnalyticsResult SendAnalytics::Send(const char* moment, const std::string& name,
                                            const engine::AnalyticsParameters& p) {
  // The event goes out whether or not tracing is on; the trace only adds a record that includes
  // the result.
  const engine::AnalyticsResult result = service_->SendCustomEvent(name, p);
  if (engine().Tracing()) {
    std::vector<engine::TraceField> fields{{"event", moment}, {"fullName", name}, {"result", engine::ToString(result)}};
    for (const auto& e : p) {
      if (e.value.kind == engine::AnalyticsValue::Kind::Bool)
        fields.emplace_back(e.key.data(), e.value.value != 0);
      else
        fields.emplace_back(e.key.data(), static_cast<int>(e.value.value));
    }
    engine().traceSink("analytics", fields);
  }
  return result;
}

void SendAnalytics::LogResult(const char* moment, engine::AnalyticsResult result) {
  engine::Log(std::string("Analytics Result (") + moment + "): " + engine::ToString(result));
}

void SendAnalytics::GameStarted(bool skipped) {
  if (!sendAnalytics) return;
  engine::AnalyticsParameters p;
  p.Set("SkippedTutorial", skipped);
  LogResult("GameStarted", Send("GameStarted", gameStartedEvent_, p));
}

void SendAnalytics::ReportProgress() {
  if (!sendAnalytics) return;
  engine::AnalyticsParameters p;
  BuildCounters(p);
  LogResult("GameProgress", Send("GameProgress", gameProgressEvent_, p));
}

void SendAnalytics::GameOver() {
  if (!sendAnalytics) return;
  engine::AnalyticsParameters p;
  BuildCounters(p);
  LogResult("GameOver", Send("GameOver", gameOverEvent_, p));
}

void SendAnalytics::Destroyed() {
  // The service is still null if Wake has not run.
  if (!sendAnalytics || !service_) return;
  // The counters of the last frame step: the game state may already be gone.
  engine::AnalyticsResult result = Send("GameDestroyed", gameDestroyedEvent_, lastCounters_);
  // Flushed here rather than left to the next Update. The flush result replaces only an Ok: a
  // failed send followed by a good flush is still logged as the failed send.
  const engine::AnalyticsResult flushed = service_->Flush();
  // A send that was queued but could not be written is not reported as a success.
  if (result == engine::AnalyticsResult::Ok) result = flushed;
  LogResult("GameDestroyed", result);
}

}  // namespace game
