#include "game/analytics/send_analytics.h"

namespace game {

void SendAnalytics::Report(const char* event, bool skipped) {
  engine().Trace("analytics", {{"event", event}, {"skipped", skipped}});
}

void SendAnalytics::GameStarted(bool skipped) { Report("GameStarted", skipped); }
void SendAnalytics::GameProgress() { Report("GameProgress", false); }
void SendAnalytics::GameOver() { Report("GameOver", false); }

}  // namespace game
