#pragma once

namespace game {

class DeviceChoices;

// The `--device bluez` entry; by default on a machine whose BlueZ offers an adapter.
void RegisterBluezDevice(DeviceChoices& choices);

}  // namespace game
