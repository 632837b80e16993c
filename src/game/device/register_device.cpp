#include "engine/engine.h"
#include "game/device/device_indicator.h"
#include "game/device/quorvel_adapter.h"
#include "game/device/quorvel_controller.h"
#include "game/device/virtual_control.h"
#include "game/register_components.h"

namespace game {

void RegisterDeviceComponents(engine::Registry& registry) {
  registry.Register<QuorvelAdapter>("QuorvelAdapter");
  registry.Register<QuorvelController>("QuorvelController");
  registry.Register<VirtualSqueezeKey>("VirtualSqueezeKey");
  registry.Register<DeviceIndicator>("DeviceIndicator");
  registry.RegisterAction<QuorvelAdapter>("QuorvelAdapter", "Connect",
                                          [](QuorvelAdapter& a, const std::vector<std::string>&) { a.Connect(); });
}

}  // namespace game
