/*
 * Registers the two device components under their text names, plus a "Connect" action that ignores
 * its text arguments and calls Connect on the given QuorvelAdapter.
 */
#include "engine/engine.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/virtual/virtual_squeeze_key.h"
#include "game/register_components.h"

namespace game {

void RegisterDeviceComponents(engine::Registry& registry) {
  registry.Register<QuorvelAdapter>("QuorvelAdapter");
  registry.Register<VirtualSqueezeKey>("VirtualSqueezeKey");
  registry.RegisterAction<QuorvelAdapter>("QuorvelAdapter", "Connect",
                                          [](QuorvelAdapter& a, const std::vector<std::string>&) { a.Connect(); });
}

}  // namespace game
