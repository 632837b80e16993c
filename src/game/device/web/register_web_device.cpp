#include <memory>
#include <string>

#include "engine/core/error.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/device_choices.h"
#include "game/device/web/web_bluetooth_central.h"

namespace game {

// `--device web`: the browser's Web Bluetooth, the default of the browser build. A browser
// without it plays with no device, and says why.
void RegisterWebDevice(DeviceChoices& choices) {
  DeviceChoice web;
  web.name = "web";
  web.install = [](BleBackends& backends, const std::string& argument) {
    if (!argument.empty()) throw engine::InvalidOperationError("--device web takes no argument, found " + argument);
    if (!WebBluetoothCentral::Available())
      throw engine::InvalidOperationError("This browser has no Web Bluetooth: play with Space or a tap");
    backends.Use(std::make_unique<CentralBackend>(std::make_unique<WebBluetoothCentral>()));
  };
  web.byDefault = [] {
    return WebBluetoothCentral::Available() ? std::string("web")
                                            : std::string("none:This browser has no Web Bluetooth: play with Space or a tap");
  };
  web.rank = 100;
  choices.Add(std::move(web));
}

}  // namespace game
