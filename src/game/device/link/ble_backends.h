#pragma once
// The engine service through which the link finds its back end. It is installed once, at
// start-up, by app::InstallDeviceBackend (src/app/device_choice.cpp); everything else reads it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/callback_list.h"
#include "game/device/virtual/virtual_command.h"

namespace engine {
class Engine;
}

namespace game {

class BleCentral;
class WinBleBridge;

// Where the program runs, for the platform rule of the back-end choice.
enum class RuntimePlatform { WindowsPlayer, WindowsEditor, LinuxPlayer, OSXPlayer, Android, IPhonePlayer, WebGL };
RuntimePlatform CurrentRuntimePlatform();

// Which back end the link drives.
enum class BleBackendKind { None, Bridge, Central };

// The game's handle on the virtual device, whichever form runs (in-process central or the
// loaded library): the force levels it sends and what it was told.
class VirtualDeviceControl {
 public:
  virtual ~VirtualDeviceControl() = default;
  // Raw sensor units, 0..65535, sent from now on until changed.
  virtual void SetForce(int fsr1, int fsr2) = 0;
  virtual int MotorSpeed() const = 0;
  virtual std::vector<VirtualCommand> Commands() const = 0;
  // True while a central is connected to it.
  virtual bool Connected() const = 0;
  // Samples notified so far.
  virtual long SamplesSent() const = 0;
};

class BleBackends {
 public:
  explicit BleBackends(engine::Engine& engine);
  ~BleBackends();
  BleBackends(const BleBackends&) = delete;
  BleBackends& operator=(const BleBackends&) = delete;

  // The service of `engine`, or null when none was installed.
  static BleBackends* Of(engine::Engine& engine);
  // Makes `backends` the service of its engine.
  static void Install(engine::Engine& engine, std::shared_ptr<BleBackends> backends);

  void UseBridge(std::unique_ptr<WinBleBridge> bridge);
  void UseCentral(std::unique_ptr<BleCentral> central);
  // No back end: the link fails to initialise with `reason`.
  void UseNone(std::string reason);
  // The virtual device behind the back end in use, if it is one.
  void SetVirtualDevice(std::unique_ptr<VirtualDeviceControl> device);

  BleBackendKind kind() const { return kind_; }
  WinBleBridge* bridge() const { return bridge_.get(); }
  BleCentral* central() const { return central_.get(); }
  VirtualDeviceControl* virtualDevice() const { return virtualDevice_.get(); }
  // What runs, for the log ("virtual central", "bridge /path/lib.so", "none: ...").
  const std::string& description() const { return description_; }
  const std::string& noneReason() const { return noneReason_; }

  // Real seconds as the device sees them: the frame loop's real time plus every engine sleep.
  double Now() const;
  // Once per frame (the link calls it): steps a virtual bridge's clock, then lets a central
  // deliver its callbacks.
  void Pump();

 private:
  engine::Engine* engine_;
  BleBackendKind kind_ = BleBackendKind::None;
  std::unique_ptr<WinBleBridge> bridge_;
  std::unique_ptr<BleCentral> central_;
  std::unique_ptr<VirtualDeviceControl> virtualDevice_;
  std::string description_ = "none";
  std::string noneReason_ = "No Bluetooth back end";
  double slept_ = 0;
  engine::CallbackList<double>::Subscription sleptSubscription_;
  // An optional export of a virtual bridge: advance its clock to the given time.
  void (*bridgeClock_)(double) = nullptr;
};

}  // namespace game
