// The device's steps of the headless runner's script.
//
//   {"frame": 120, "squeeze": 36000}           both force sensors at 36000 raw units
//   {"frame": 180, "squeeze": [12000, 15000]}  fsr1 and fsr2 apart
//
// The virtual device sends the level from that frame on, until the next squeeze step.
#include <string>

#include <nlohmann/json.hpp>

#include "app/device_choice.h"
#include "app/script.h"
#include "engine/engine.h"
#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"

namespace app {
namespace {

int ForceOf(const nlohmann::json& v, const char* what) {
  if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
    throw engine::InvalidOperationError(std::string("squeeze: ") + what +
                                        " must be a whole number of raw sensor units from 0 to 65535, found " +
                                        v.dump());
  return v.get<int>();
}

}  // namespace

void AddDeviceScriptActions(ScriptActions& actions) {
  actions.Add("squeeze", [](engine::Engine& engine, const nlohmann::json& value, bool checkOnly) {
    int fsr1 = 0;
    int fsr2 = 0;
    if (value.is_array()) {
      if (value.size() != 2)
        throw engine::InvalidOperationError("squeeze: expected a level or [FSR1, FSR2], found " + value.dump());
      fsr1 = ForceOf(value[0], "FSR1");
      fsr2 = ForceOf(value[1], "FSR2");
    } else {
      fsr1 = fsr2 = ForceOf(value, "the level");
    }
    game::VirtualDeviceControl* device = game::BleBackends::Of(engine).virtualDevice();
    if (!device)
      throw engine::InvalidOperationError(
          "squeeze: needs the virtual device (--device sim, or a bridge library of the virtual device)");
    if (checkOnly) return;
    device->SetForce(fsr1, fsr2);
    engine.Trace("squeeze", {{"fsr1", fsr1}, {"fsr2", fsr2}});
  });
}

}  // namespace app
