#include "app/device_choice.h"

#include <functional>
#include <memory>
#include <string_view>

#include "engine/engine.h"
#include "game/device/ble_backends.h"
#include "game/device/bluetooth_adapter.h"
#include "game/device/bluez/bluez_central.h"
#include "game/device/bluez/bluez_probe.h"
#include "game/device/virtual/virtual_central.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/device/virtual/virtual_quorvel.h"
#include "game/device/win_ble_bridge.h"

namespace app {
namespace {

// `sim` and `sim:key=value,...`: the virtual device as a central, with settings of the model
// (rate=120, noise=off, name=..., see VirtualQuorvel::Set).
void InstallVirtualCentral(engine::Engine&, game::BleBackends& backends, const std::string& argument) {
  auto device = std::make_shared<game::VirtualQuorvel>();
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
  game::BleBackends* clock = &backends;
  backends.UseCentral(std::make_unique<game::VirtualCentral>(device, [clock] { return clock->Now(); }));
  backends.SetVirtualDevice(std::make_unique<game::ModelDeviceControl>(device));
}

// `bridge:PATH`: the bridge library at PATH (the Windows one, or the virtual device's);
// `bridge` alone: the Windows library by its name.
void InstallBridge(engine::Engine&, game::BleBackends& backends, const std::string& argument) {
  const std::string path = argument.empty() ? game::WinBleBridge::kDefaultLibrary : argument;
  std::string error;
  std::unique_ptr<game::WinBleBridge> bridge = game::WinBleBridge::Load(path, error);
  if (!bridge) throw engine::InvalidOperationError("--device bridge: " + error);
  std::unique_ptr<game::BridgeDeviceControl> device = game::BridgeDeviceControl::Find(*bridge);
  backends.UseBridge(std::move(bridge));
  if (device) backends.SetVirtualDevice(std::move(device));
}

// `bluez`: the system's bluetoothd over D-Bus (Linux).
void InstallBluez(engine::Engine&, game::BleBackends& backends, const std::string& argument) {
  if (!argument.empty()) throw engine::InvalidOperationError("--device bluez takes no argument, found " + argument);
  game::BleBackends* clock = &backends;
  game::BluezCentral::Options options;
  options.now = [clock] { return clock->Now(); };
  backends.UseCentral(std::make_unique<game::BluezCentral>(std::move(options)));
}

// `none`, or `none:REASON` (the default choice says why there is no device).
void InstallNone(engine::Engine&, game::BleBackends& backends, const std::string& argument) {
  backends.UseNone(argument.empty() ? "No device chosen (--device none)" : argument);
}

struct Choice {
  const char* name;
  std::function<void(engine::Engine&, game::BleBackends&, const std::string& argument)> install;
};

// Back ends by the name --device gives them; the text after a ':' is the argument.
const std::vector<Choice>& Choices() {
  static const std::vector<Choice> choices = {
      {"sim", InstallVirtualCentral},
      {"bridge", InstallBridge},
      {"none", InstallNone},
      {"bluez", InstallBluez},
  };
  return choices;
}

// The platform rule: the Windows bridge where it exists, the platform's central elsewhere.
std::string DefaultChoice() {
  if (game::BluetoothAdapter::windowsBridgePlatforms.count(game::CurrentRuntimePlatform()))
    return std::string("bridge:") + game::WinBleBridge::kDefaultLibrary;
  // Linux: BlueZ when it offers an adapter (switched on or not: the game then says which),
  // otherwise none, with the reason.
  if (game::CurrentRuntimePlatform() == game::RuntimePlatform::LinuxPlayer) {
    const game::BluezProbe probe = game::ProbeBluezAdapter();
    return probe.adapterPresent ? std::string("bluez") : "none:" + probe.reason;
  }
  return "none";
}

}  // namespace

void InstallDeviceBackend(engine::Engine& engine, const std::string& choice) {
  auto backends = std::make_shared<game::BleBackends>(engine);
  const bool byDefault = choice.empty();
  const std::string wanted = byDefault ? DefaultChoice() : choice;
  const auto colon = wanted.find(':');
  const std::string name = wanted.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : wanted.substr(colon + 1);

  const Choice* found = nullptr;
  for (const Choice& c : Choices())
    if (name == c.name) found = &c;
  if (!found) {
    std::string names;
    for (const Choice& c : Choices()) names += (names.empty() ? "" : ", ") + std::string(c.name);
    throw engine::InvalidOperationError("Unknown device back end: " + choice + " (known: " + names + ")");
  }
  try {
    found->install(engine, *backends, argument);
  } catch (const engine::InvalidOperationError& e) {
    // Asked for by name: say so and stop. The platform's default: play on without a device.
    if (!byDefault) throw;
    engine::Log(std::string("No device back end: ") + e.what());
    backends->UseNone(e.what());
  }
  game::BleBackends::Install(engine, backends);
  engine::Log("Device back end: " + backends->description());
}

}  // namespace app
