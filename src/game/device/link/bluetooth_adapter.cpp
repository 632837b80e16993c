#include "game/device/link/bluetooth_adapter.h"

#include <algorithm>
#include <cstring>

#include "game/device/link/ble_central.h"
#include "game/device/bridge/win_ble_bridge.h"

namespace game {

namespace {

std::string ToLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// The wanted ids of a phone discovery still unfound, and the quiet-time countdown. Shared with
// the central's callbacks, which may outlive the task.
struct CentralDiscovery {
  ServicesMap toFind;
  float countdown = 0;
};

}  // namespace

const std::set<RuntimePlatform> BluetoothAdapter::windowsBridgePlatforms = {RuntimePlatform::WindowsPlayer,
                                                                            RuntimePlatform::WindowsEditor};

const char* ToString(BluetoothState state) {
  const auto names = EnumNames(state);
  const auto i = static_cast<std::size_t>(state);
  return i < names.size() ? names[i] : "Unknown";
}

void BluetoothAdapter::VisitSettings(engine::SettingsVisitor& v) { v("timeToWaitPerScan", timeToWaitPerScan); }

void BluetoothAdapter::Start() {
  SetState(BluetoothState::NotInitialized);
  errorString.clear();
  uuidMap.clear();
}

void BluetoothAdapter::AfterUpdate() {
  if (BleBackends* backends = Backends()) backends->Pump();
}

BleBackends* BluetoothAdapter::Backends() const { return BleBackends::Of(engine()); }

bool BluetoothAdapter::UsesWindowsBridge() const {
  const BleBackends* backends = Backends();
  return backends && backends->kind() == BleBackendKind::Bridge;
}

bool BluetoothAdapter::IsInitializing() const {
  return state == BluetoothState::Initializing || state == BluetoothState::ScanningDevices ||
         state == BluetoothState::ScanningServicesAndCharacteristics || state == BluetoothState::CleaningUp;
}

void BluetoothAdapter::SetState(BluetoothState next) {
  if (state == next) return;
  state = next;
  linkStateChangedDelegates.Invoke(next);
}

void BluetoothAdapter::Fail(std::string error) {
  errorString = std::move(error);
  SetState(BluetoothState::Failed);
}

void BluetoothAdapter::SetUuid(const std::string& wanted, const std::string& reported) { uuidMap[wanted] = reported; }

const std::string* BluetoothAdapter::FindUuid(const std::string& wanted) const {
  auto it = uuidMap.find(wanted);
  return it == uuidMap.end() ? nullptr : &it->second;
}

void BluetoothAdapter::Initialize(const std::string& deviceName, const ServicesMap& servicesAndCharacteristics) {
  // The task keeps its own copy of the map: it walks it across frames.
  StartTask(InitializeTask(deviceName, servicesAndCharacteristics));
}

engine::Task BluetoothAdapter::InitializeTask(std::string deviceName, ServicesMap wanted) {
  if (IsInitializing() || IsInitialized()) co_return;
  SetState(BluetoothState::Initializing);
  BleBackends* backends = Backends();
  const bool bridge = UsesWindowsBridge();
  engine::Log("Initializing bluetooth");
  if (!backends || backends->kind() == BleBackendKind::None) {
    Fail(backends ? backends->noneReason() : "No Bluetooth back end");
    engine::Log("Failed: " + errorString);
    co_return;
  }
  // An error inside a step (a back end that throws, a broken invariant) must not leave the
  // link in a scanning state for good: nothing could start it again.
  try {
    engine::Ref<BluetoothAdapter> self = MakeRef(this);
    BleCentral* central = backends->central();
    if (!bridge) {
      central->Initialize(
          true, false,
          [self] {
            if (self) self->SetState(BluetoothState::ScanningDevices);
          },
          [self](const std::string& error) {
            if (self) self->Fail(error);
          });
      co_await engine::NextFrame{};
      while (state == BluetoothState::Initializing) co_await engine::NextFrame{};
    } else {
      SetState(BluetoothState::ScanningDevices);
    }
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for device");
    const std::string lowerName = ToLower(deviceName);
    if (bridge) {
      co_await ScanDevicesOnBridge(deviceName, lowerName);
    } else {
      auto found = [self, central, lowerName](const std::string& address, const std::string& name) {
        if (!self || ToLower(name).find(lowerName) == std::string::npos) return;
        central->StopScan();
        self->deviceId = address;
        self->SetState(BluetoothState::ScanningServicesAndCharacteristics);
      };
      central->ScanForPeripherals(
          {}, found,
          [found](const std::string& address, const std::string& name, int, std::span<const std::uint8_t>) {
            found(address, name);
          },
          false, true, 255);
      co_await engine::NextFrame{};
      while (state == BluetoothState::ScanningDevices) co_await engine::NextFrame{};
    }
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for services and characteristics");
    uuidMap.clear();
    if (bridge)
      co_await DiscoverOnBridge(wanted);
    else
      co_await DiscoverOnCentral(wanted);
  } catch (const std::exception& e) {
    Fail(e.what());
    engine::Log("Failed: " + errorString);
  }
}

engine::Task BluetoothAdapter::ScanDevicesOnBridge(std::string deviceName, std::string lowerName) {
  WinBleBridge* bridge = Backends()->bridge();
  bridge->StartDeviceScan();
  DeviceRecord record{};
  co_await engine::NextFrame{};
  for (;;) {
    // Drain every device record of this frame; PROCESSING means nothing more until the next.
    for (;;) {
      const PollStatus status = bridge->PollDevice(record, false);
      if (status == PollStatus::AVAILABLE) {
        if (ToLower(FromUtf16(record.name)).find(lowerName) == std::string::npos) continue;
        deviceId = FromUtf16(record.id);
        bridge->StopDeviceScan();
        SetState(BluetoothState::ScanningServicesAndCharacteristics);
        co_return;
      }
      if (status == PollStatus::FINISHED) {
        Fail("Cannot find device: " + deviceName);
        co_return;
      }
      break;
    }
    co_await engine::NextFrame{};
  }
}

engine::Task BluetoothAdapter::DiscoverOnCentral(ServicesMap wanted) {
  BleCentral* central = Backends()->central();
  auto discovery = std::make_shared<CentralDiscovery>();
  discovery->toFind = wanted;
  discovery->countdown = timeToWaitPerScan;
  engine::Ref<BluetoothAdapter> self = MakeRef(this);
  // Every report puts the countdown back up, so discovery ends after a quiet time.
  auto heard = [self, discovery] {
    if (self) discovery->countdown = std::max(discovery->countdown, self->timeToWaitPerScan);
  };
  auto onCharacteristic = [self, discovery, heard](const std::string&, const std::string& service,
                                                   const std::string& characteristic) {
    heard();
    if (!self) return;
    const std::string lowerService = ToLower(service);
    const std::string lowerCharacteristic = ToLower(characteristic);
    for (const auto& [wantedService, list] : discovery->toFind) {
      if (ToLower(wantedService) != lowerService) continue;
      if (!self->uuidMap.count(wantedService)) self->SetUuid(wantedService, service);
      std::vector<std::string> left = list;
      auto c = std::find_if(left.begin(), left.end(),
                            [&](const std::string& id) { return ToLower(id) == lowerCharacteristic; });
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
  central->ConnectToPeripheral(
      deviceId, [heard](const std::string&) { heard(); },
      [heard](const std::string&, const std::string&) { heard(); }, onCharacteristic, nullptr);

  while (discovery->countdown > 0) {
    co_await engine::NextFrame{};
    discovery->countdown -= time().unscaledDeltaTime;
  }
  co_await engine::WaitRealSeconds{timeToWaitPerScan};

  if (discovery->toFind.empty()) {
    SetState(BluetoothState::Initialized);
    co_return;
  }
  std::string error = "Couldn't find some characteristics: ";
  for (const auto& [service, list] : discovery->toFind) error += "(" + service + "): " + Join(list, ", ") + ", ";
  Fail(error);
  engine::Log("Failed: " + errorString);
  // Nothing will use this connection, and nothing else would ever drop it: a peripheral kept
  // connected stops advertising, and the next attempt's scan would never find it.
  central->DisconnectPeripheral(deviceId, nullptr);
}

engine::Task BluetoothAdapter::DiscoverOnBridge(ServicesMap wanted) {
  WinBleBridge* bridge = Backends()->bridge();
  // Windows reports ids in braces.
  auto matches = [](const std::string& wantedId, const std::string& reported) {
    return ToLower("{" + wantedId + "}") == ToLower(reported);
  };
  const std::u16string device = ToUtf16(deviceId);

  bridge->ScanServices(device.c_str());
  std::vector<std::string> servicesLeft;
  for (const auto& entry : wanted) servicesLeft.push_back(entry.first);
  {
    ServiceRecord record{};
    bool scanning = true;
    bool available = false;
    float countdown = timeToWaitPerScan;
    // One record per frame; after a record the loop always polls once more.
    while (scanning && (countdown > 0 || available)) {
      co_await engine::NextFrame{};
      countdown -= time().unscaledDeltaTime;
      const PollStatus status = bridge->PollService(record, false);
      available = status == PollStatus::AVAILABLE;
      if (available) {
        countdown = timeToWaitPerScan;
        const std::string uuid = FromUtf16(record.uuid);
        auto s = std::find_if(servicesLeft.begin(), servicesLeft.end(),
                              [&](const std::string& id) { return matches(id, uuid); });
        if (s != servicesLeft.end()) {
          engine::Log("Found service: " + uuid);
          SetUuid(*s, uuid);
          servicesLeft.erase(s);
        }
      } else if (status == PollStatus::FINISHED) {
        scanning = false;
      }
    }
  }
  if (!servicesLeft.empty()) {
    Fail("Cannot find " + std::to_string(servicesLeft.size()) + " services: " + Join(servicesLeft, ", "));
    engine::Log("Failed: " + errorString);
    co_return;
  }

  for (const auto& [service, characteristics] : wanted) {
    const std::string* platformService = FindUuid(service);
    if (!platformService) throw engine::InvalidOperationError("Cannot find uuid map for: " + service);
    const std::u16string service16 = ToUtf16(*platformService);
    bridge->ScanCharacteristics(device.c_str(), service16.c_str());
    std::vector<std::string> left = characteristics;
    CharacteristicRecord record{};
    bool scanning = true;
    bool available = false;
    float countdown = timeToWaitPerScan;
    while (scanning && (countdown > 0 || available)) {
      co_await engine::NextFrame{};
      countdown -= time().unscaledDeltaTime;
      const PollStatus status = bridge->PollCharacteristic(record, false);
      available = status == PollStatus::AVAILABLE;
      if (available) {
        countdown = timeToWaitPerScan;
        const std::string uuid = FromUtf16(record.uuid);
        auto c = std::find_if(left.begin(), left.end(), [&](const std::string& id) { return matches(id, uuid); });
        if (c != left.end()) {
          engine::Log("Found characteristic: " + uuid + ", " + FromUtf16(record.description));
          SetUuid(*c, uuid);
          left.erase(c);
        }
      } else if (status == PollStatus::FINISHED) {
        scanning = false;
      }
    }
    if (!left.empty()) {
      Fail("Cannot find " + std::to_string(left.size()) + " characteristics: " + Join(left, ", ") +
           " for service: " + service);
      engine::Log("Failed: " + errorString);
      co_return;
    }
  }
  SetState(BluetoothState::Initialized);
}

void BluetoothAdapter::SubscribeToCharacteristic(const std::string& service, const std::string& characteristic,
                                                 ReceiveDataHandler receiveData) {
  // The first step of the subscription: its errors reach the caller.
  if (state != BluetoothState::Initialized) throw engine::InvalidOperationError("Bluetooth is not initialized");
  const std::string* platformService = FindUuid(service);
  if (!platformService) throw engine::InvalidOperationError("Cannot find uuid map for service: " + service);
  const std::string* platformCharacteristic = FindUuid(characteristic);
  if (!platformCharacteristic)
    throw engine::InvalidOperationError("Cannot find uuid map for characteristic: " + characteristic);
  BleBackends* backends = Backends();
  if (!backends) return;

  if (!UsesWindowsBridge()) {
    if (BleCentral* central = backends->central()) {
      engine::Ref<BluetoothAdapter> self = MakeRef(this);
      central->SubscribeCharacteristicWithDeviceAddress(
          deviceId, *platformService, *platformCharacteristic, nullptr,
          [self, receiveData = std::move(receiveData)](const std::string&, const std::string&,
                                                       std::span<const std::uint8_t> bytes) {
            if (self) self->Deliver(receiveData, bytes.data(), static_cast<std::int32_t>(bytes.size()));
          });
    }
    return;
  }
  WinBleBridge* bridge = backends->bridge();
  bridge->SubscribeCharacteristic(ToUtf16(deviceId).c_str(), ToUtf16(*platformService).c_str(),
                                  ToUtf16(*platformCharacteristic).c_str(), false);
  if (state != BluetoothState::Initialized) return;
  StartTask(PollDataTask(std::move(receiveData)));
}

engine::Task BluetoothAdapter::PollDataTask(ReceiveDataHandler receiveData) {
  WinBleBridge* bridge = Backends()->bridge();
  // Lives in the task's frame: no allocation per notification.
  DataRecord record{};
  co_await engine::NextFrame{};
  for (;;) {
    while (bridge->PollData(record, false)) {
      if (record.size < 0 || static_cast<std::size_t>(record.size) > kMaxPayload) {
        engine::Log("Dropped a notification of impossible size: " + std::to_string(record.size));
        continue;
      }
      Deliver(receiveData, record.payload, record.size);
    }
    if (state != BluetoothState::Initialized) co_return;
    co_await engine::NextFrame{};
  }
}

void BluetoothAdapter::Deliver(const ReceiveDataHandler& receiveData, const std::uint8_t* data, std::int32_t length) {
  if (!receiveData) return;
  // One bad notification (the receiver rejects its length) is dropped; the stream goes on.
  try {
    receiveData(data, length);
  } catch (const std::exception& e) {
    engine().ReportError(*this, "notification", e.what());
  }
}

void BluetoothAdapter::WriteToCharacteristic(const std::string& service, const std::string& characteristic,
                                             std::span<const std::uint8_t> data, bool force) {
  if (!force && state != BluetoothState::Initialized)
    throw engine::InvalidOperationError("Bluetooth is not initialized");
  const std::string* platformService = FindUuid(service);
  if (!platformService) throw engine::InvalidOperationError("Cannot find uuid map for service: " + service);
  const std::string* platformCharacteristic = FindUuid(characteristic);
  if (!platformCharacteristic)
    throw engine::InvalidOperationError("Cannot find uuid map for characteristic: " + characteristic);
  BleBackends* backends = Backends();
  if (!backends) return;

  if (!UsesWindowsBridge()) {
    engine::Log("Writing to service: " + *platformService + ", characteristic: " + *platformCharacteristic);
    if (BleCentral* central = backends->central())
      central->WriteCharacteristic(deviceId, *platformService, *platformCharacteristic, data, false,
                                   [](const std::string&) {});
    return;
  }
  if (data.size() > kMaxPayload)
    throw engine::InvalidOperationError("Maximum payload length of 512 but found: " + std::to_string(data.size()));
  DataRecord record{};
  if (!data.empty()) std::memcpy(record.payload, data.data(), data.size());
  record.size = static_cast<std::int16_t>(data.size());
  CopyUtf8ToUtf16(record.deviceId, deviceId);
  CopyUtf8ToUtf16(record.serviceUuid, *platformService);
  CopyUtf8ToUtf16(record.characteristicUuid, *platformCharacteristic);
  backends->bridge()->SendData(record, false);
}

void BluetoothAdapter::Deinitialize(bool cleanup) {
  BleBackends* backends = Backends();
  if (state == BluetoothState::Initialized) {
    SetState(BluetoothState::CleaningUp);
    BleCentral* central = backends && !UsesWindowsBridge() ? backends->central() : nullptr;
    if (central) {
      // Shared with the callback: it may come after this wait has given up.
      auto disconnected = std::make_shared<bool>(false);
      central->DisconnectPeripheral(deviceId, [disconnected](const std::string&) { *disconnected = true; });
      // The frame loop is blocked here, so the central gets its turn between the sleeps; the
      // sleeps go through the engine, whose listeners move a virtual device's clock on.
      for (int i = 0; i < 50 && !*disconnected; ++i) {
        engine().Sleep(0.1);
        backends->Pump();
      }
    }
  }
  if (cleanup) CleanupBluetooth(errorString);
  SetState(BluetoothState::NotInitialized);
}

bool BluetoothAdapter::CleanupBluetooth(std::string& error) {
  if (BleBackends* backends = Backends()) {
    if (UsesWindowsBridge()) {
      backends->bridge()->Quit();
    } else if (BleCentral* central = backends->central()) {
      central->DeInitialize([] {});
    }
  }
  error.clear();
  return false;
}

}  // namespace game
