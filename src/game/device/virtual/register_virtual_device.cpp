#include "game/device/virtual/register_virtual_device.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/core/error.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/device_choices.h"
#include "game/device/virtual/virtual_bridge_api.h"
#include "game/device/virtual/virtual_central.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/device/virtual/virtual_quorvel.h"

namespace game {
namespace {

// `sim` and `sim:key=value,...`: the virtual device as a central, with settings of the model
// (rate=120, noise=off, name=..., see VirtualQuorvel::Set).
void InstallVirtualCentral(BleBackends& backends, const std::string& argument) {
  auto device = std::make_shared<VirtualQuorvel>();
  std::string_view rest = argument;
  while (!rest.empty()) {
    const std::string_view item = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), item.size() + 1));
    const auto eq = item.find('=');
    std::string error;
    if (eq == std::string_view::npos || !device->Set(item.substr(0, eq), item.substr(eq + 1), &error))
      throw engine::InvalidOperationError("--device sim: " +
                                          (error.empty() ? "expected key=value, found " + std::string(item) : error));
  }
  BleBackends* clock = &backends;
  backends.Use(std::make_unique<CentralBackend>(
      std::make_unique<VirtualCentral>(device, [clock] { return clock->Now(); })));
  backends.SetVirtualDevice(std::make_unique<ModelDeviceControl>(device));
}

// A bridge library that is the virtual device's: the game's handle on the model inside, and
// the model's clock moved with the game's before every pump.
void RecogniseVirtualBridge(BleBackends& backends) {
  auto* bridge = dynamic_cast<BridgeBackend*>(&backends.backend());
  if (!bridge) return;
  if (std::unique_ptr<BridgeDeviceControl> control = BridgeDeviceControl::Find(bridge->bridge()))
    backends.SetVirtualDevice(std::move(control));
  auto advance = reinterpret_cast<virtual_bridge::AdvanceToFn>(bridge->bridge().FindExtra(virtual_bridge::kAdvanceTo));
  if (!advance) return;
  BleBackends* clock = &backends;
  advance(clock->Now());
  bridge->SetBeforePump([advance, clock] { advance(clock->Now()); });
}

}  // namespace

void RegisterVirtualDevice(DeviceChoices& choices) {
  DeviceChoice sim;
  sim.name = "sim";
  sim.install = InstallVirtualCentral;
  choices.Add(std::move(sim));
  choices.AfterInstall(RecogniseVirtualBridge);
}

}  // namespace game
