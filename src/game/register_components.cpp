/*
 * Passes one registry through the engine's registration and then through that of each game
 * subsystem, so that a single call fills it.
 */
#include "game/register_components.h"

#include "engine/engine_components.h"

namespace game {

void RegisterComponents(engine::Registry& registry) {
  engine::RegisterEngineComponents(registry);
  RegisterFlowComponents(registry);
  RegisterPlayerComponents(registry);
  RegisterDeviceComponents(registry);
  RegisterSqueezeComponents(registry);
  RegisterCreatureComponents(registry);
  RegisterWorldComponents(registry);
  RegisterUiComponents(registry);
  RegisterAnalyticsComponents(registry);
}

}  // namespace game
