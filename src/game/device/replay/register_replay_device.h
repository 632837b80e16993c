#pragma once
// The `--device replay:FILE` entry: a recorded device session played back (replay_backend.h).
namespace game {

class DeviceChoices;

void RegisterReplayDevice(DeviceChoices& choices);

}  // namespace game
