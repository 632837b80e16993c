#include "engine/engine.h"
#include "game/register_components.h"
#include "game/ui/device_indicator.h"

namespace game {

void RegisterUiComponents(engine::Registry& registry) {
  registry.Register<DeviceIndicator>("DeviceIndicator");
}

}  // namespace game
