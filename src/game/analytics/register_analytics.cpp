/*
 * Binds the analytics components to the string names under which the registry knows them, one
 * Register call each.
 */
#include "engine/engine.h"
#include "game/analytics/send_analytics.h"
#include "game/analytics/session_recorder.h"
#include "game/register_components.h"

namespace game {

void RegisterAnalyticsComponents(engine::Registry& registry) {
  registry.Register<SendAnalytics>("SendAnalytics");
  registry.Register<SessionRecorder>("SessionRecorder");
}

}  // namespace game
