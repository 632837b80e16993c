#pragma once
#include <string>

#include "engine/analytics/analytics_service.h"
#include "engine/engine.h"
#include "game/flow/i_analytics_reporter.h"

namespace game {

class GameState;

// The analytics reporter: sends the start of a scored run, its progress, game over and
// the scene's teardown as custom events named with the build tag, with the counters.
// Each event's result is logged, and traced with the event's name and parameters.
class SendAnalytics : public engine::Component, public IAnalyticsReporter {
 public:
  bool sendAnalytics = true;

  void VisitSettings(engine::SettingsVisitor& v) override { v("sendAnalytics", sendAnalytics); }
  void Wake() override;
  void Update() override;
  void Destroyed() override;

  void GameStarted(bool skipped) override;
  void ReportProgress() override;
  void GameOver() override;

  const std::string& gameStartedEvent() const { return gameStartedEvent_; }
  const std::string& gameOverEvent() const { return gameOverEvent_; }
  const std::string& gameProgressEvent() const { return gameProgressEvent_; }
  const std::string& gameDestroyedEvent() const { return gameDestroyedEvent_; }
  const engine::AnalyticsParameters& lastCounters() const { return lastCounters_; }

  // The four counters of the game state, in their fixed order.
  void BuildCounters(engine::AnalyticsParameters& out) const;

 private:
  engine::AnalyticsResult Send(const char* moment, const std::string& name, const engine::AnalyticsParameters& p);
  void LogResult(const char* moment, engine::AnalyticsResult result);

  engine::Ref<GameState> gameState_;
  engine::AnalyticsService* service_ = nullptr;
  std::string gameStartedEvent_;
  std::string gameOverEvent_;
  std::string gameProgressEvent_;
  std::string gameDestroyedEvent_;
  engine::AnalyticsParameters lastCounters_;
};

}  // namespace game
