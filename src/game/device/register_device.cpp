#include "engine/engine.h"
#include "game/register_components.h"

namespace game {

void RegisterDeviceComponents(engine::Registry& registry) {
  (void)registry;
}

}  // namespace game
