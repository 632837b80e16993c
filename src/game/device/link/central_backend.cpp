#include "game/device/link/central_backend.h"

#include <algorithm>

#include "engine/core/text.h"
#include "engine/engine.h"
#include "game/device/link/bluetooth_adapter.h"

namespace game {

DataCallback DataCallback::ToLink(LinkSession::Handle attempt, ReceiveDataHandler receiveData) {
  DataCallback callback;
  callback.attempt_ = std::move(attempt);
  callback.receiveData_ = std::move(receiveData);
  return callback;
}

void DataCallback::operator()(const std::string& address, const std::string& characteristic,
                              std::span<const std::uint8_t> bytes) const {
  if (receiveData_)
    attempt_->Deliver(receiveData_, bytes.data(), static_cast<std::int32_t>(bytes.size()));  // checks Live()
  else if (other_)
    (*other_)(address, characteristic, bytes);
}

namespace {

// The wanted ids of a discovery still unfound, and the quiet-time countdown. Shared with the
// central's callbacks, which may outlive the task.
struct Discovery {
  ServicesMap toFind;
  float countdown = 0;
};

}  // namespace

engine::Task CentralBackend::Start(LinkSession& link) {
  LinkSession::Handle self = link.Self();
  central_->Initialize(
      true, false,
      [self] {
        if (self) self->SetState(BluetoothState::ScanningDevices);
      },
      [self](const std::string& error) {
        if (self) self->Fail(error);
      });
  // Exactly one of the two callbacks should come; a platform that answers neither (a reply
  // lost or unreadable) fails the attempt when the wait runs out, with a reason to show.
  float waited = 0;
  co_await engine::NextFrame{};
  while (link.Live() && link.state() == BluetoothState::Initializing) {
    waited += link.FrameSeconds();
    if (waited >= link.timeToWaitForPlatform()) {
      link.Fail("Bluetooth did not answer within " + SecondsText(link.timeToWaitForPlatform()));
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

engine::Task CentralBackend::Find(LinkSession& link, std::string deviceName, std::string lowerName) {
  LinkSession::Handle self = link.Self();
  central_->ExpectPeripheral(deviceName, link.wantedServices());
  BleCentral* central = central_.get();
  auto found = [self, central, lowerName](const std::string& address, const std::string& name) {
    if (!self || engine::ToLowerAscii(name).find(lowerName) == std::string::npos) return;
    central->StopScan();
    self->FoundDevice(address);
  };
  central_->ScanForPeripherals(
      {}, found,
      [found](const std::string& address, const std::string& name, int, std::span<const std::uint8_t>) {
        found(address, name);
      },
      false, true, 255);
  co_await engine::NextFrame{};
  while (link.Live() && link.state() == BluetoothState::ScanningDevices) co_await engine::NextFrame{};
}

engine::Task CentralBackend::Discover(LinkSession& link, ServicesMap wanted) {
  auto discovery = std::make_shared<Discovery>();
  discovery->toFind = wanted;
  discovery->countdown = link.timeToWaitPerScan();
  LinkSession::Handle self = link.Self();
  // Every report puts the countdown back up, so discovery ends after a quiet time.
  auto heard = [self, discovery] {
    if (self) discovery->countdown = std::max(discovery->countdown, self->timeToWaitPerScan());
  };
  auto onCharacteristic = [self, discovery, heard](const std::string&, const std::string& service,
                                                   const std::string& characteristic) {
    heard();
    if (!self) return;
    const std::string lowerService = engine::ToLowerAscii(service);
    const std::string lowerCharacteristic = engine::ToLowerAscii(characteristic);
    for (const auto& [wantedService, list] : discovery->toFind) {
      if (engine::ToLowerAscii(wantedService) != lowerService) continue;
      if (!self->FindUuid(wantedService)) self->SetUuid(wantedService, service);
      std::vector<std::string> left = list;
      auto c = std::find_if(left.begin(), left.end(),
                            [&](const std::string& id) { return engine::ToLowerAscii(id) == lowerCharacteristic; });
      if (c == left.end()) return;
      engine::Log("Found characteristic: " + characteristic + " for service " + wantedService);
      self->SetUuid(*c, characteristic);
      left.erase(c);
      const std::string s = wantedService;  // the entry goes away below
      if (left.empty()) {
        engine::Log("Found all characteristics for service: " + s);
        discovery->toFind.Erase(s);
      } else {
        discovery->toFind.Set(s, std::move(left));
      }
      return;
    }
  };
  central_->ConnectToPeripheral(
      link.deviceId(), [heard](const std::string&) { heard(); },
      [heard](const std::string&, const std::string&) { heard(); }, onCharacteristic, nullptr);

  while (discovery->countdown > 0) {
    co_await engine::NextFrame{};
    if (!link.Live()) co_return;
    discovery->countdown -= link.FrameSeconds();
  }
  co_await engine::WaitRealSeconds{link.timeToWaitPerScan()};
  if (!link.Live()) co_return;

  if (discovery->toFind.empty()) {
    link.SetState(BluetoothState::Initialized);
    co_return;
  }
  std::string error = "Couldn't find some characteristics: ";
  for (const auto& [service, list] : discovery->toFind) error += "(" + service + "): " + JoinIds(list, ", ") + ", ";
  link.Fail(error);
  // Nothing will use this connection, and nothing else would ever drop it: a peripheral kept
  // connected stops advertising, and the next attempt's scan would never find it.
  central_->DisconnectPeripheral(link.deviceId(), nullptr);
}

engine::Task CentralBackend::Subscribe(LinkSession& link, std::string service, std::string characteristic,
                                       ReceiveDataHandler receiveData) {
  central_->SubscribeCharacteristicWithDeviceAddress(link.deviceId(), service, characteristic, nullptr,
                                                     DataCallback::ToLink(link.Self(), std::move(receiveData)));
  // Delivery goes on through the central's callback.
  co_return;
}

void CentralBackend::Write(LinkSession& link, const std::string& service, const std::string& characteristic,
                           std::span<const std::uint8_t> data) {
  engine::Log("Writing to service: " + service + ", characteristic: " + characteristic);
  central_->WriteCharacteristic(link.deviceId(), service, characteristic, data, false, [](const std::string&) {});
}

std::shared_ptr<bool> CentralBackend::StartDisconnect(LinkSession& link) {
  // Shared with the callback: it may come after the wait has given up.
  auto disconnected = std::make_shared<bool>(false);
  central_->DisconnectPeripheral(link.deviceId(), [disconnected](const std::string&) { *disconnected = true; });
  return disconnected;
}

void CentralBackend::Disconnect(LinkSession& link) {
  const std::shared_ptr<bool> disconnected = StartDisconnect(link);
  // The frame loop is blocked here, so the central gets its turn between the sleeps; the
  // sleeps go through the engine, whose listeners move a virtual device's clock on.
  for (int i = 0; i < 50 && !*disconnected; ++i) {
    link.engine().Sleep(0.1);
    central_->Pump();
  }
}

engine::Task CentralBackend::DisconnectAcrossFrames(LinkSession& link) {
  const std::shared_ptr<bool> disconnected = StartDisconnect(link);
  // The same 5 s at most; the link pumps the central once a frame meanwhile.
  for (int i = 0; i < 50 && !*disconnected; ++i) co_await engine::WaitRealSeconds{0.1};
}

void CentralBackend::Abandon(LinkSession& link, BluetoothState at) {
  if (at == BluetoothState::ScanningDevices) {
    central_->StopScan();
  } else if (at == BluetoothState::ScanningServicesAndCharacteristics) {
    // A peripheral kept connected stops advertising: the next attempt would never find it.
    central_->DisconnectPeripheral(link.deviceId(), nullptr);
  }
}

void CentralBackend::Drop(LinkSession& link) {
  // A silent peripheral kept connected would stop advertising, and the next attempt's scan
  // would never find it; its disconnect report is not waited for.
  central_->DisconnectPeripheral(link.deviceId(), nullptr);
}

void CentralBackend::Release() {
  central_->DeInitialize([] {});
}

}  // namespace game
