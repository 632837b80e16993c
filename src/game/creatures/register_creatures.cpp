/*
 * Binds the creature components and the two animation state behaviours to the names the registry
 * knows them by, in one call that takes the registry from outside.
 */
#include "engine/engine.h"
#include "game/creatures/animation_component_controller.h"
#include "game/creatures/eat_animation.h"
#include "game/creatures/eat_sound.h"
#include "game/creatures/npc.h"
#include "game/creatures/npc_spawner.h"
#include "game/creatures/spawn_beyond_view.h"
#include "game/creatures/walk_behavior.h"
#include "game/register_components.h"

namespace game {

// A new type needs its header included above and a line here; the name is a separate string, so
// renaming the class leaves it unchanged.
void RegisterCreatureComponents(engine::Registry& registry) {
  registry.Register<AnimationComponentController>("AnimationComponentController");
  registry.Register<EatSound>("EatSound");
  registry.Register<EatAnimation>("EatAnimation");
  registry.Register<Npc>("Npc");
  registry.Register<WalkBehavior>("WalkBehavior");
  registry.Register<NpcSpawner>("NpcSpawner");
  registry.Register<SpawnBeyondView>("SpawnBeyondView");
}

}  // namespace game
