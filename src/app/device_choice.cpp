/*
 * Turns the text of a device choice into the engine's back end. The text is split into a name and
 * an argument, the name is looked up in a table built on first use, and the entry found there sets
 * up a new backends object. That object becomes the engine's service last, also after a fallback
 * to no device.
 */
#include "app/device_choice.h"

#include <string>

#include "engine/engine.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/device_choices.h"

namespace app {
namespace {

const game::DeviceChoices& Choices() {
  static const game::DeviceChoices choices = [] {
    game::DeviceChoices c;
    game::RegisterDeviceBackends(c);
    return c;
  }();
  return choices;
}

}  // namespace

void InstallDeviceBackend(engine::Engine& engine, const std::string& choice) {
  const game::DeviceChoices& choices = Choices();
  auto backends = std::make_shared<game::BleBackends>(engine);
  const bool byDefault = choice.empty();
  const std::string wanted = byDefault ? choices.DefaultChoice() : choice;
  // Only the first colon splits: "bridge:a:b" gives "bridge" and "a:b". Without a colon, substr up
  // to npos keeps the whole text as the name.
  const auto colon = wanted.find(':');
  const std::string name = wanted.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : wanted.substr(colon + 1);

  const game::DeviceChoice* found = choices.Find(name);
  if (!found)
    throw engine::InvalidOperationError("Unknown device back end: " + choice + " (known: " + choices.Names() + ")");
  try {
    found->install(*backends, argument);
    choices.RunAfterInstall(*backends);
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
