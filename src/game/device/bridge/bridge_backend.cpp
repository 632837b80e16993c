#include "game/device/bridge/bridge_backend.h"

#include <algorithm>
#include <cstring>

#include "engine/core/text.h"
#include "engine/engine.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/link/device_choices.h"
#include "game/device/link/drain_budget.h"

namespace game {
namespace {

// Windows reports ids in braces.
bool Matches(const std::string& wantedId, const std::string& reported) {
  return engine::ToLowerAscii("{" + wantedId + "}") == engine::ToLowerAscii(reported);
}

// One discovery phase, services or the characteristics of one service: one record per frame,
// until the bridge says FINISHED or nothing new came for the quiet time; after a record the
// phase always polls once more. A plain stepper, not a coroutine of its own: clang 14 cannot
// build a coroutine awaited inside another under the sanitizers.
class DiscoveryPhase {
 public:
  explicit DiscoveryPhase(float quietSeconds) : quietSeconds_(quietSeconds), countdown_(quietSeconds) {}
  bool Going() const { return scanning_ && (countdown_ > 0 || available_); }
  // The frame's length and what its poll said; true when a record came.
  bool Step(float frameSeconds, PollStatus status) {
    countdown_ -= frameSeconds;
    available_ = status == PollStatus::AVAILABLE;
    if (available_)
      countdown_ = quietSeconds_;
    else if (status == PollStatus::FINISHED)
      scanning_ = false;
    return available_;
  }

 private:
  float quietSeconds_;
  float countdown_;
  bool scanning_ = true;
  bool available_ = false;
};

}  // namespace

std::string BridgeBackend::Description() const {
  return "bridge " + (bridge_->path().empty() ? std::string("(in process)") : bridge_->path());
}

engine::Task BridgeBackend::Start(LinkSession& link) {
  link.SetState(BluetoothState::ScanningDevices);
  co_return;
}

engine::Task BridgeBackend::Find(LinkSession& link, std::string deviceName, std::string lowerName) {
  bridge_->StartDeviceScan();
  DeviceRecord record{};
  DrainBudget budget(kDevicesPerFrame, "Bridge device scan");
  co_await engine::NextFrame{};
  // An attempt that ended takes no more records: they would belong to the next one's scan.
  while (link.Live()) {
    // Every device record of this frame, up to the budget; PROCESSING means nothing more
    // until the next frame.
    budget.Begin();
    while (budget.Take()) {
      const PollStatus status = bridge_->PollDevice(record, false);
      if (status == PollStatus::AVAILABLE) {
        if (engine::ToLowerAscii(FromUtf16(record.name)).find(lowerName) == std::string::npos) continue;
        bridge_->StopDeviceScan();
        link.FoundDevice(FromUtf16(record.id));
        co_return;
      }
      if (status == PollStatus::FINISHED) {
        link.Fail("Cannot find device: " + deviceName);
        co_return;
      }
      break;
    }
    co_await engine::NextFrame{};
  }
}

engine::Task BridgeBackend::Discover(LinkSession& link, ServicesMap wanted) {
  const std::u16string device = ToUtf16(link.deviceId());

  bridge_->ScanServices(device.c_str());
  std::vector<std::string> servicesLeft;
  for (const auto& entry : wanted) servicesLeft.push_back(entry.first);
  ServiceRecord serviceRecord{};
  for (DiscoveryPhase phase(link.timeToWaitPerScan()); phase.Going();) {
    co_await engine::NextFrame{};
    if (!link.Live()) co_return;
    if (!phase.Step(link.FrameSeconds(), bridge_->PollService(serviceRecord, false))) continue;
    const std::string uuid = FromUtf16(serviceRecord.uuid);
    auto s = std::find_if(servicesLeft.begin(), servicesLeft.end(),
                          [&](const std::string& id) { return Matches(id, uuid); });
    if (s == servicesLeft.end()) continue;
    engine::Log("Found service: " + uuid);
    link.SetUuid(*s, uuid);
    servicesLeft.erase(s);
  }
  if (!servicesLeft.empty()) {
    link.Fail("Cannot find " + std::to_string(servicesLeft.size()) + " services: " + JoinIds(servicesLeft, ", "));
    co_return;
  }

  for (const auto& [service, characteristics] : wanted) {
    const std::string* platformService = link.FindUuid(service);
    if (!platformService) throw engine::InvalidOperationError("Cannot find uuid map for: " + service);
    const std::u16string service16 = ToUtf16(*platformService);
    bridge_->ScanCharacteristics(device.c_str(), service16.c_str());
    std::vector<std::string> left = characteristics;
    CharacteristicRecord record{};
    for (DiscoveryPhase phase(link.timeToWaitPerScan()); phase.Going();) {
      co_await engine::NextFrame{};
      if (!link.Live()) co_return;
      if (!phase.Step(link.FrameSeconds(), bridge_->PollCharacteristic(record, false))) continue;
      const std::string uuid = FromUtf16(record.uuid);
      auto c = std::find_if(left.begin(), left.end(), [&](const std::string& id) { return Matches(id, uuid); });
      if (c == left.end()) continue;
      engine::Log("Found characteristic: " + uuid + ", " + FromUtf16(record.description));
      link.SetUuid(*c, uuid);
      left.erase(c);
    }
    if (!left.empty()) {
      link.Fail("Cannot find " + std::to_string(left.size()) + " characteristics: " + JoinIds(left, ", ") +
                " for service: " + service);
      co_return;
    }
  }
  link.SetState(BluetoothState::Initialized);
}

engine::Task BridgeBackend::Subscribe(LinkSession& link, std::string service, std::string characteristic,
                                      ReceiveDataHandler receiveData) {
  bridge_->SubscribeCharacteristic(ToUtf16(link.deviceId()).c_str(), ToUtf16(service).c_str(),
                                   ToUtf16(characteristic).c_str(), false);
  if (link.state() != BluetoothState::Initialized) co_return;
  // Lives in the task's frame: no allocation per notification.
  DataRecord record{};
  DrainBudget budget(kNotificationsPerFrame, "Bridge notifications");
  co_await engine::NextFrame{};
  // Records of a newer attempt are not this task's to take.
  while (link.Live()) {
    budget.Begin();
    while (budget.Take() && bridge_->PollData(record, false)) {
      if (record.size < 0 || static_cast<std::size_t>(record.size) > kMaxPayload) {
        link.Refuse("Dropped a notification of impossible size: " + std::to_string(record.size));
        continue;
      }
      link.Deliver(receiveData, record.payload, record.size);
    }
    if (link.state() != BluetoothState::Initialized) co_return;
    co_await engine::NextFrame{};
  }
}

void BridgeBackend::Abandon(LinkSession&, BluetoothState at) {
  if (at == BluetoothState::ScanningDevices) bridge_->StopDeviceScan();
}

void BridgeBackend::Write(LinkSession& link, const std::string& service, const std::string& characteristic,
                          std::span<const std::uint8_t> data) {
  if (data.size() > kMaxPayload)
    throw engine::InvalidOperationError("Maximum payload length of 512 but found: " + std::to_string(data.size()));
  DataRecord record{};
  if (!data.empty()) std::memcpy(record.payload, data.data(), data.size());
  record.size = static_cast<std::int16_t>(data.size());
  CopyUtf8ToUtf16(record.deviceId, link.deviceId());
  CopyUtf8ToUtf16(record.serviceUuid, service);
  CopyUtf8ToUtf16(record.characteristicUuid, characteristic);
  bridge_->SendData(record, false);
}

void RegisterBridgeDevice(DeviceChoices& choices) {
  DeviceChoice bridge;
  bridge.name = "bridge";
  bridge.rank = 20;
  // `bridge:PATH`: the bridge library at PATH (the Windows one, or the virtual device's);
  // `bridge` alone: the Windows library by its name.
  bridge.install = [](BleBackends& backends, const std::string& argument) {
    const std::string path = argument.empty() ? WinBleBridge::kDefaultLibrary : argument;
    std::string error;
    std::unique_ptr<WinBleBridge> library = WinBleBridge::Load(path, error);
    if (!library) throw engine::InvalidOperationError("--device bridge: " + error);
    backends.Use(std::make_unique<BridgeBackend>(std::move(library)));
  };
  bridge.byDefault = [] {
    if (!BridgeBackend::kDefaultHere) return std::string();
    return std::string("bridge:") + WinBleBridge::kDefaultLibrary;
  };
  choices.Add(std::move(bridge));
}

}  // namespace game
