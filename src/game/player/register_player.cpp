/*
 * Ties each of the six player component types to the string name under which the registry knows
 * it.
 */
#include "engine/engine.h"
#include "game/player/collision_manager.h"
#include "game/player/combinations_to_jumps.h"
#include "game/player/input_controller.h"
#include "game/player/invulnerable_behavior.h"
#include "game/player/jump_controller.h"
#include "game/player/player.h"
#include "game/register_components.h"

namespace game {

void RegisterPlayerComponents(engine::Registry& registry) {
  // Scene files refer to the string, so a class can be renamed freely while its string stays the
  // same.
  registry.Register<JumpController>("JumpController");
  registry.Register<InputController>("InputController");
  registry.Register<Player>("Player");
  registry.Register<CollisionManager>("CollisionManager");
  registry.Register<CombinationsToJumps>("CombinationsToJumps");
  registry.Register<InvulnerableBehavior>("InvulnerableBehavior");
}

}  // namespace game
