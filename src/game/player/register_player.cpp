#include "engine/engine.h"
#include "game/player/input_controller.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"

namespace game {

void RegisterPlayerComponents(engine::Registry& registry) {
  registry.Register<JumpController>("JumpController");
  registry.Register<InputController>("InputController");
}

}  // namespace game
