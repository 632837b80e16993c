// The device's steps of the headless runner's script.
//
//   {"frame": 120, "squeeze": 36000}           both force sensors at 36000 raw units
//   {"frame": 180, "squeeze": [12000, 15000]}  fsr1 and fsr2 apart
//
// The virtual device sends the level from that frame on, until the next squeeze step.
//
//   {"frame": 300, "device": "drop"}          the device loses its radio link
//   {"frame": 300, "device": "streams=off"}   settings of the device, as after --device sim:
#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/device_choice.h"
#include "app/script.h"
#include "engine/engine.h"
#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"

namespace app {
namespace {

// The range is tested as long long before the value is narrowed to int, so 70000 or -1 is refused
// instead of being cut to some other level. A number written as 36000.0 is a float in JSON and is
// refused too.
int ForceOf(const nlohmann::json& v, const char* what) {
  if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
    throw engine::InvalidOperationError(std::string("squeeze: ") + what +
                                        " must be a whole number of raw sensor units from 0 to 65535, found " +
                                        v.dump());
  return v.get<int>();
}

}  // namespace

// Both actions check the value, then look for the virtual device, and only then return on
// checkOnly. The device back end must therefore be installed before a script is loaded, or the
// check of its device steps has nothing to find.
void AddDeviceScriptActions(ScriptActions& actions) {
  actions.Add("device", [](engine::Engine& engine, const nlohmann::json& value, bool checkOnly) {
    if (!value.is_string() || value.get<std::string>().empty())
      throw engine::InvalidOperationError("device: expected \"drop\" or \"KEY=VALUE,...\", found " + value.dump());
    const std::string text = value.get<std::string>();
    if (text != "drop") {
      // This first pass changes nothing, so a malformed pair late in the text stops the step
      // before an earlier pair is set. For "a=1,b=2" the item is "a=1" and four characters go,
      // leaving "b=2"; the last item has no comma, and min keeps the removal within the text.
      for (std::string_view rest = text; !rest.empty();) {
        const std::string_view item = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        // An empty item, as in "a=1,,b=2", has no '=' and fails the first test, so front() is
        // never called on an empty view.
        if (item.find('=') == std::string_view::npos || item.front() == '=')
          throw engine::InvalidOperationError("device: expected \"drop\" or \"KEY=VALUE,...\", found " + value.dump());
      }
    }
    game::VirtualDeviceControl* device = game::BleBackends::Of(engine).virtualDevice();
    if (!device)
      throw engine::InvalidOperationError(
          "device: needs the virtual device (--device sim, or a bridge library of the virtual device)");
    if (checkOnly) return;
    if (text == "drop") {
      const bool dropped = device->LoseLink();
      engine.Trace("virtualDevice", {{"action", "drop"}, {"connected", dropped}});
      return;
    }
    for (std::string_view rest = text; !rest.empty();) {
      const std::string_view item = rest.substr(0, rest.find(','));
      rest.remove_prefix(std::min(rest.size(), item.size() + 1));
      // The first '=' splits, so "k=a=b" sets k to "a=b". The pass above has made sure that there
      // is one and that the key is not empty.
      const auto eq = item.find('=');
      std::string error;
      // Pairs are applied from left to right: if the second is refused, the first stays set and
      // the trace record below is not written.
      if (!device->Set(item.substr(0, eq), item.substr(eq + 1), error))
        throw engine::InvalidOperationError("device: " + error);
    }
    engine.Trace("virtualDevice", {{"action", "set"}, {"settings", text}});
  });
  actions.Add("squeeze", [](engine::Engine& engine, const nlohmann::json& value, bool checkOnly) {
    int fsr1 = 0;
    int fsr2 = 0;
    if (value.is_array()) {
      if (value.size() != 2)
        throw engine::InvalidOperationError("squeeze: expected a level or [FSR1, FSR2], found " + value.dump());
      fsr1 = ForceOf(value[0], "FSR1");
      fsr2 = ForceOf(value[1], "FSR2");
    } else {
      // A single number loads both sensors alike: 36000 gives fsr1 = fsr2 = 36000.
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
