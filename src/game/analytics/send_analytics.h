#pragma once
#include "engine/engine.h"

namespace game {

// The analytics reporter. For now it reports each event to the trace and the log
// only; the analytics service and its counters come with the analytics work.
class SendAnalytics : public engine::Component {
 public:
  void GameStarted(bool skipped);
  void GameProgress();
  void GameOver();

 private:
  void Report(const char* event, bool skipped);
};

}  // namespace game
