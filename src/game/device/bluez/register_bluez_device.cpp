#include "game/device/bluez/register_bluez_device.h"

#include <memory>

#include "engine/core/error.h"
#include "game/device/bluez/bluez_central.h"
#include "game/device/bluez/bluez_probe.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/device_choices.h"

namespace game {

void RegisterBluezDevice(DeviceChoices& choices) {
  DeviceChoice bluez;
  bluez.name = "bluez";
  bluez.rank = 10;
  // The system's bluetoothd over D-Bus.
  bluez.install = [](BleBackends& backends, const std::string& argument) {
    if (!argument.empty()) throw engine::InvalidOperationError("--device bluez takes no argument, found " + argument);
    BleBackends* clock = &backends;
    BluezCentral::Options options;
    options.now = [clock] { return clock->Now(); };
    backends.Use(std::make_unique<CentralBackend>(std::make_unique<BluezCentral>(std::move(options))));
  };
  // BlueZ when it offers an adapter (switched on or not: the game then says which), otherwise
  // no device, with the reason.
  bluez.byDefault = [] {
    const BluezProbe probe = ProbeBluezAdapter();
    return probe.adapterPresent ? std::string("bluez") : "none:" + probe.reason;
  };
  choices.Add(std::move(bluez));
}

}  // namespace game
