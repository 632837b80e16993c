/*
 * Binds the world's component classes to their type names in the engine's registry.
 */
#include "engine/engine.h"
#include "game/register_components.h"
#include "game/world/ground_scroller.h"
#include "game/world/level_doodad.h"
#include "game/world/level_tilemap_creator.h"
#include "game/world/prefab_spawner.h"
#include "game/world/tree_spawner.h"

namespace game {

void RegisterWorldComponents(engine::Registry& registry) {
  registry.Register<LevelTilemapCreator>("LevelTilemapCreator");
  // This name must match the one LevelTilemapCreator looks for among a decoration template's
  // components.
  registry.Register<LevelDoodad>("LevelDoodad");
  registry.Register<PrefabSpawner>("PrefabSpawner");
  registry.Register<TreeSpawner>("TreeSpawner");
  registry.Register<GroundScroller>("GroundScroller");
}

}  // namespace game
