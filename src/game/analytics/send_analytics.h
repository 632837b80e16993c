#pragma once
#include "engine/engine.h"
#include "game/flow/i_analytics_reporter.h"

namespace game {

// The analytics reporter. For now it reports each event to the trace and the log
// only; the analytics service and its counters come with the analytics work.
class SendAnalytics : public engine::Component, public IAnalyticsReporter {
 public:
  void GameStarted(bool skipped) override;
  void GameProgress() override;
  void GameOver() override;

 private:
  void Report(const char* event, bool skipped);
};

}  // namespace game
