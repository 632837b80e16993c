#include "game/device/link/no_device_backend.h"

#include "game/device/link/bluetooth_adapter.h"

namespace game {

engine::Task NoDeviceBackend::Start(LinkSession& link) {
  link.Fail(reason_);
  co_return;
}

// The link stops at the failed start; these keep it failed should they ever be asked.
engine::Task NoDeviceBackend::Find(LinkSession& link, std::string, std::string) {
  link.Fail(reason_);
  co_return;
}

engine::Task NoDeviceBackend::Discover(LinkSession& link, ServicesMap) {
  link.Fail(reason_);
  co_return;
}

engine::Task NoDeviceBackend::Subscribe(LinkSession&, std::string, std::string, ReceiveDataHandler) { co_return; }

}  // namespace game
