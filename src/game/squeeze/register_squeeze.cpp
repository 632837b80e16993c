/*
 * Puts the squeeze detector into the engine's registry under the name "QuorvelController".
 */
#include "engine/engine.h"
#include "game/register_components.h"
#include "game/squeeze/quorvel_controller.h"

namespace game {

void RegisterSqueezeComponents(engine::Registry& registry) {
  registry.Register<QuorvelController>("QuorvelController");
}

}  // namespace game
