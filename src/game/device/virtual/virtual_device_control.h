#pragma once
// The game's handle on the virtual device in either of its forms.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/device/virtual/virtual_command.h"
#include "game/device/virtual/virtual_quorvel.h"

namespace game {

// The game's handle on the virtual device, whichever form runs (in-process central or the
// loaded library): the force levels it sends and what it was told. Reached through
// BleBackends::virtualDevice().
class VirtualDeviceControl {
 public:
  virtual ~VirtualDeviceControl() = default;
  // Raw sensor units, 0..65535, sent from now on until changed.
  virtual void SetForce(int fsr1, int fsr2) = 0;
  virtual int MotorSpeed() const = 0;
  // The latest commands it took (a bounded log), oldest first.
  virtual std::vector<VirtualCommand> Commands() const = 0;
  // True while a central is connected to it.
  virtual bool Connected() const = 0;
  // Samples notified so far.
  virtual long SamplesSent() const = 0;
  // One setting of the model by name from text (VirtualQuorvel::Set): false, with `error`
  // set, when it is refused.
  virtual bool Set(std::string_view key, std::string_view value, std::string& error) = 0;
  // The radio link is lost (VirtualQuorvel::LoseLink); false when nothing was connected.
  virtual bool LoseLink() = 0;
};

class WinBleBridge;

// The in-process model behind the virtual central.
class ModelDeviceControl : public VirtualDeviceControl {
 public:
  explicit ModelDeviceControl(std::shared_ptr<VirtualQuorvel> device) : device_(std::move(device)) {}
  void SetForce(int fsr1, int fsr2) override { device_->SetForce(fsr1, fsr2); }
  int MotorSpeed() const override { return device_->MotorSpeed(); }
  std::vector<VirtualCommand> Commands() const override {
    return {device_->Commands().begin(), device_->Commands().end()};
  }
  bool Connected() const override { return device_->Connected(); }
  long SamplesSent() const override { return device_->SamplesSent(); }
  bool Set(std::string_view key, std::string_view value, std::string& error) override {
    return device_->Set(key, value, &error);
  }
  bool LoseLink() override { return device_->LoseLink(); }

 private:
  std::shared_ptr<VirtualQuorvel> device_;
};

// The model inside a loaded virtual bridge library, through its extra exports.
class BridgeDeviceControl : public VirtualDeviceControl {
 public:
  // Null when the library is not the virtual device's (it lacks the extra exports).
  static std::unique_ptr<BridgeDeviceControl> Find(const WinBleBridge& bridge);

  void SetForce(int fsr1, int fsr2) override;
  int MotorSpeed() const override;
  std::vector<VirtualCommand> Commands() const override;
  bool Connected() const override;
  long SamplesSent() const override;
  bool Set(std::string_view key, std::string_view value, std::string& error) override;
  bool LoseLink() override;

 private:
  BridgeDeviceControl() = default;
  void (*setForce_)(std::int32_t, std::int32_t) = nullptr;
  std::int32_t (*motorSpeed_)() = nullptr;
  std::int32_t (*connected_)() = nullptr;
  std::int64_t (*samplesSent_)() = nullptr;
  std::int32_t (*commandCount_)() = nullptr;
  std::int32_t (*commandAt_)(std::int32_t, std::uint8_t*, std::int32_t, double*) = nullptr;
  std::int32_t (*set_)(const char*, const char*) = nullptr;
  std::int32_t (*loseLink_)() = nullptr;
};

}  // namespace game
