#include "game/device/link/ble_backends.h"

#include "engine/engine.h"
#include "game/device/link/ble_central.h"
#include "game/device/virtual/virtual_bridge_api.h"
#include "game/device/bridge/win_ble_bridge.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace game {

// The one place that asks the compiler where we run.
RuntimePlatform CurrentRuntimePlatform() {
#if defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#elif defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
  return RuntimePlatform::WebGL;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return RuntimePlatform::IPhonePlayer;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

BleBackends::BleBackends(engine::Engine& engine) : engine_(&engine) {
  // A model of a device lives on the same clock as the game, sleeps included.
  sleptSubscription_ = engine.sleptDelegates.Subscribe([this](double seconds) {
    if (seconds > 0) slept_ += seconds;
  });
}

BleBackends::~BleBackends() = default;

BleBackends* BleBackends::Of(engine::Engine& engine) { return engine.GetService<BleBackends>(); }

void BleBackends::Install(engine::Engine& engine, std::shared_ptr<BleBackends> backends) {
  engine.SetService<BleBackends>(std::move(backends));
}

void BleBackends::UseBridge(std::unique_ptr<WinBleBridge> bridge) {
  central_.reset();
  virtualDevice_.reset();
  bridge_ = std::move(bridge);
  kind_ = BleBackendKind::Bridge;
  description_ = "bridge " + (bridge_->path().empty() ? std::string("(in process)") : bridge_->path());
  bridgeClock_ = reinterpret_cast<virtual_bridge::AdvanceToFn>(bridge_->FindExtra(virtual_bridge::kAdvanceTo));
  if (bridgeClock_) bridgeClock_(Now());
}

void BleBackends::UseCentral(std::unique_ptr<BleCentral> central) {
  bridge_.reset();
  bridgeClock_ = nullptr;
  virtualDevice_.reset();
  central_ = std::move(central);
  kind_ = BleBackendKind::Central;
  description_ = central_->Name();
}

void BleBackends::UseNone(std::string reason) {
  bridge_.reset();
  bridgeClock_ = nullptr;
  central_.reset();
  virtualDevice_.reset();
  kind_ = BleBackendKind::None;
  noneReason_ = std::move(reason);
  description_ = "none: " + noneReason_;
}

void BleBackends::SetVirtualDevice(std::unique_ptr<VirtualDeviceControl> device) { virtualDevice_ = std::move(device); }

double BleBackends::Now() const { return engine_->time().realTime + slept_; }

void BleBackends::Pump() {
  if (bridgeClock_) bridgeClock_(Now());
  if (central_) central_->Pump();
}

}  // namespace game
