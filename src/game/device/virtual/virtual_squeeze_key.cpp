/*
 * Turns a held key into force levels on the virtual device. Start resolves the key's name once,
 * and Update then writes a level to both sensors only in a frame where the key has changed.
 */
#include "game/device/virtual/virtual_squeeze_key.h"

#include <algorithm>

#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"

namespace game {

void VirtualSqueezeKey::VisitSettings(engine::SettingsVisitor& v) {
  v("key", key);
  v("clenchedForce", clenchedForce);
  v("relaxedForce", relaxedForce);
}

VirtualDeviceControl* VirtualSqueezeKey::Device() const { return BleBackends::Of(engine()).virtualDevice(); }

void VirtualSqueezeKey::Start() {
  key_ = engine::KeyFromName(key);
  if (key_ == engine::Key::Unknown)
    throw engine::InvalidOperationError("VirtualSqueezeKey.key: unknown key \"" + key + "\"");
  if (Device()) engine::Log("Hold " + key + " to squeeze the virtual device");
}

void VirtualSqueezeKey::Update() {
  if (key_ == engine::Key::Unknown) return;
  const bool held = input().KeyHeld(key_);
  // Only a change of the key moves the levels, so a script's squeeze steps are not overridden.
  if (held == held_) return;
  // Recorded before the device is looked up, so a change seen while there is no device is not sent
  // later on.
  held_ = held;
  VirtualDeviceControl* device = Device();
  if (!device) return;
  const int force = std::clamp(held ? clenchedForce : relaxedForce, 0, 65535);
  device->SetForce(force, force);
}

}  // namespace game
