#include "game/device/bluez/register_bluez_device.h"

#include "engine/core/error.h"
#include "game/device/link/device_choices.h"

namespace game {

// Where there is no BlueZ the name is still known, so asking for it says why it cannot be had.
void RegisterBluezDevice(DeviceChoices& choices) {
  DeviceChoice bluez;
  bluez.name = "bluez";
  bluez.rank = 10;
  bluez.install = [](BleBackends&, const std::string&) {
    throw engine::InvalidOperationError("BlueZ is only on Linux");
  };
  choices.Add(std::move(bluez));
}

}  // namespace game
