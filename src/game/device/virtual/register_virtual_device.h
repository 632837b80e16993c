#pragma once

namespace game {

class DeviceChoices;

// The `--device sim[:key=value,...]` entry, and the recognition of the virtual device's own
// bridge library behind `--device bridge:PATH`.
void RegisterVirtualDevice(DeviceChoices& choices);

}  // namespace game
