#include "engine/engine.h"
#include "game/creatures/animation_component_controller.h"
#include "game/register_components.h"

namespace game {

void RegisterCreatureComponents(engine::Registry& registry) {
  registry.Register<AnimationComponentController>("AnimationComponentController");
}

}  // namespace game
