/*
 * Holds the back end the link drives, starting with the no-device one so that there is something
 * to call before a choice is made. Use and UseNone replace it together with the state that
 * describes it, and Now adds engine sleeps to the frame loop's real time.
 */
#include "game/device/link/ble_backends.h"

#include "engine/engine.h"
#include "game/device/link/no_device_backend.h"

namespace game {

BleBackends::BleBackends(engine::Engine& engine) : engine_(&engine) {
  UseNone(kNoBackendReason);
  // A model of a device lives on the same clock as the game, sleeps included.
  sleptSubscription_ = engine.sleptDelegates.Subscribe([this](double seconds) {
    if (seconds > 0) slept_ += seconds;
  });
}

BleBackends::~BleBackends() = default;

BleBackends& BleBackends::Of(engine::Engine& engine) {
  if (BleBackends* installed = engine.GetService<BleBackends>()) return *installed;
  auto none = std::make_shared<BleBackends>(engine);
  Install(engine, none);
  return *none;
}

void BleBackends::Install(engine::Engine& engine, std::shared_ptr<BleBackends> backends) {
  engine.SetService<BleBackends>(std::move(backends));
}

void BleBackends::Use(std::unique_ptr<LinkBackend> backend) {
  // The virtual device belongs to the back end being replaced, so SetVirtualDevice must come after
  // this call.
  virtualDevice_.reset();
  backend_ = std::move(backend);
  noDevice_ = false;
  noneReason_.clear();
}

void BleBackends::UseNone(std::string reason) {
  virtualDevice_.reset();
  // Copied before the move below empties it.
  noneReason_ = reason;
  backend_ = std::make_unique<NoDeviceBackend>(std::move(reason));
  noDevice_ = true;
}

double BleBackends::Now() const { return engine_->time().realTime + slept_; }

}  // namespace game
