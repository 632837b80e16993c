/*
 * Rejects a TreeSpawner without its one template, naming the object concerned.
 */
#include "game/world/tree_spawner.h"

namespace game {

void TreeSpawner::CheckTemplates() const {
  if (!treePrefab)
    throw engine::InvalidOperationError("TreeSpawner on " + gameObject().name() + ": no treePrefab is set");
}

}  // namespace game
