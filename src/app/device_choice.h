#pragma once
// The one place where the device back end is chosen, from the entries the back ends register.
#include <string>

namespace engine {
class Engine;
}

namespace app {
class ScriptActions;

// Installs the back end named by --device ("sim", "bluez", "bridge:PATH", "none"; empty: the
// platform's default) as a service of the engine, before the scene loads. Throws
// engine::InvalidOperationError with a clear text for an unknown or unusable choice.
void InstallDeviceBackend(engine::Engine& engine, const std::string& choice);

// Script actions of the device ("squeeze"), and anything the device adds to the runner.
void AddDeviceScriptActions(ScriptActions& actions);

}  // namespace app
