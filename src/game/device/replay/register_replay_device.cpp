#include "game/device/replay/register_replay_device.h"

#include <memory>

#include "engine/core/error.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/device_choices.h"
#include "game/device/replay/replay_backend.h"

namespace game {

void RegisterReplayDevice(DeviceChoices& choices) {
  DeviceChoice replay;
  replay.name = "replay";
  // The whole file is read and checked here, so a damaged recording stops the game before it starts.
  replay.install = [](BleBackends& backends, const std::string& argument) {
    if (argument.empty()) throw engine::InvalidOperationError("--device replay: expected replay:FILE");
    backends.Use(std::make_unique<ReplayBackend>(argument, DeviceRecording::ReadFile(argument), backends));
  };
  choices.Add(std::move(replay));
}

}  // namespace game
