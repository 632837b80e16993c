#pragma once
// The engine service through which the link finds its back end. It is installed once, at
// start-up, by app::InstallDeviceBackend (src/app/device_choice.cpp) from the entries the back
// ends register (device_choices.h); everything else reads it. Without one installed it reads
// as the no-device back end, so no caller checks for "no service".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/callback_list.h"
#include "game/device/link/link_backend.h"
#include "game/device/link/link_recorder.h"

namespace engine {
class Engine;
}

namespace game {

class VirtualDeviceControl;

class BleBackends {
 public:
  // The reason the no-device back end gives when nothing was chosen.
  static constexpr const char* kNoBackendReason = "No Bluetooth back end";

  explicit BleBackends(engine::Engine& engine);
  ~BleBackends();
  BleBackends(const BleBackends&) = delete;
  BleBackends& operator=(const BleBackends&) = delete;

  // The service of `engine`; the no-device back end when none was installed.
  static BleBackends& Of(engine::Engine& engine);
  // Makes `backends` the service of its engine.
  static void Install(engine::Engine& engine, std::shared_ptr<BleBackends> backends);

  // The back end the link drives from now on.
  void Use(std::unique_ptr<LinkBackend> backend);
  // No device: the link fails to initialise with `reason`.
  void UseNone(std::string reason);
  // The virtual device behind the back end in use, if it is one (virtual_device_control.h).
  void SetVirtualDevice(std::shared_ptr<VirtualDeviceControl> device) { virtualDevice_ = std::move(device); }

  LinkBackend& backend() const { return *backend_; }
  // True while the no-device back end runs (--device none, or none found).
  bool NoDevice() const { return noDevice_; }
  VirtualDeviceControl* virtualDevice() const { return virtualDevice_.get(); }
  // What runs, for the log ("virtual central", "bridge /path/lib.so", "none: ...").
  std::string description() const { return backend_->Description(); }
  // Why there is no device (empty while a device back end runs).
  const std::string& noneReason() const { return noneReason_; }

  // Real seconds as the device sees them: the frame loop's real time plus every engine sleep.
  double Now() const;
  // Once per frame (the link calls it): lets the back end deliver what is due.
  void Pump() { backend_->Pump(); }

  // What the link receives and writes also goes to `recorder` (--record-device); null: nothing.
  void SetRecorder(std::shared_ptr<LinkRecorder> recorder) { recorder_ = std::move(recorder); }
  LinkRecorder* recorder() const { return recorder_.get(); }

 private:
  engine::Engine* engine_;
  std::unique_ptr<LinkBackend> backend_;
  std::shared_ptr<VirtualDeviceControl> virtualDevice_;
  std::shared_ptr<LinkRecorder> recorder_;
  bool noDevice_ = true;
  std::string noneReason_;
  double slept_ = 0;
  engine::CallbackList<double>::Subscription sleptSubscription_;
};

}  // namespace game
