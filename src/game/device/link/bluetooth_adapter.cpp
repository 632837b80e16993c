#include "game/device/link/bluetooth_adapter.h"

#include "engine/core/guarded_call.h"
#include "engine/core/text.h"

namespace game {

// ---------------------------------------------------------------- LinkSession

engine::Ref<LinkSession> LinkSession::Self() { return engine::Ref<LinkSession>(this, link_->life()); }
engine::Engine& LinkSession::engine() const { return link_->engine(); }
BluetoothState LinkSession::state() const { return link_->state; }
void LinkSession::SetState(BluetoothState next) { link_->SetState(next); }
void LinkSession::Fail(std::string error) { link_->Fail(std::move(error)); }
void LinkSession::FoundDevice(std::string id) {
  link_->deviceId = std::move(id);
  link_->SetState(BluetoothState::ScanningServicesAndCharacteristics);
}
const std::string& LinkSession::deviceId() const { return link_->deviceId; }
void LinkSession::SetUuid(const std::string& wanted, const std::string& reported) { link_->SetUuid(wanted, reported); }
const std::string* LinkSession::FindUuid(const std::string& wanted) const { return link_->FindUuid(wanted); }
float LinkSession::timeToWaitPerScan() const { return link_->timeToWaitPerScan; }
float LinkSession::FrameSeconds() const { return link_->time().unscaledDeltaTime; }
void LinkSession::Deliver(const ReceiveDataHandler& receiveData, const std::uint8_t* data, std::int32_t length) {
  link_->Deliver(receiveData, data, length);
}

// ---------------------------------------------------------------- BluetoothAdapter

const char* ToString(BluetoothState state) {
  const auto names = EnumNames(state);
  const auto i = static_cast<std::size_t>(state);
  return i < names.size() ? names[i] : "Unknown";
}

BluetoothAdapter::BluetoothAdapter() = default;
BluetoothAdapter::~BluetoothAdapter() = default;

void BluetoothAdapter::VisitSettings(engine::SettingsVisitor& v) { v("timeToWaitPerScan", timeToWaitPerScan); }

void BluetoothAdapter::Start() {
  SetState(BluetoothState::NotInitialized);
  errorString.clear();
  uuidMap.clear();
}

void BluetoothAdapter::AfterUpdate() {
  Backend().Pump();
  ReportRefusedCount();
}

LinkBackend& BluetoothAdapter::Backend() const { return BleBackends::Of(engine()).backend(); }

bool BluetoothAdapter::IsInitializing() const {
  return state == BluetoothState::Initializing || state == BluetoothState::ScanningDevices ||
         state == BluetoothState::ScanningServicesAndCharacteristics || state == BluetoothState::CleaningUp;
}

void BluetoothAdapter::SetState(BluetoothState next) {
  if (state == next) return;
  state = next;
  linkStateChangedDelegates_.Invoke(next);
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
  engine::Log("Initializing bluetooth");
  LinkBackend& backend = Backend();
  // An error inside a step (a back end that throws, a broken invariant) must not leave the
  // link in a scanning state for good: nothing could start it again.
  try {
    co_await backend.Start(session_);
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for device");
    co_await backend.Find(session_, deviceName, engine::ToLowerAscii(deviceName));
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for services and characteristics");
    uuidMap.clear();
    co_await backend.Discover(session_, wanted);
    if (state == BluetoothState::Failed) engine::Log("Failed: " + errorString);
  } catch (const std::exception& e) {
    Fail(e.what());
    engine::Log("Failed: " + errorString);
  }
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
  StartTask(Backend().Subscribe(session_, *platformService, *platformCharacteristic, std::move(receiveData)));
}

void BluetoothAdapter::Deliver(const ReceiveDataHandler& receiveData, const std::uint8_t* data, std::int32_t length) {
  if (!receiveData) return;
  // One bad notification (the receiver rejects its length) is dropped; the stream goes on.
  engine::GuardedCall([&] { receiveData(data, length); }, [this](const char* message) { Refused(message); });
}

void BluetoothAdapter::Refused(const char* message) {
  refused_.Add(time().realTime, message,
               [this](const std::string& line) { engine().ReportError(*this, "notification", line); });
}

void BluetoothAdapter::ReportRefusedCount() {
  refused_.Flush(time().realTime,
                 [this](const std::string& line) { engine().ReportError(*this, "notification", line); });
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
  Backend().Write(session_, *platformService, *platformCharacteristic, data);
}

void BluetoothAdapter::Deinitialize(bool cleanup) {
  if (state == BluetoothState::Initialized) {
    SetState(BluetoothState::CleaningUp);
    Backend().Disconnect(session_);
  }
  if (cleanup) CleanupBluetooth(errorString);
  SetState(BluetoothState::NotInitialized);
}

bool BluetoothAdapter::CleanupBluetooth(std::string& error) {
  Backend().Release();
  error.clear();
  return false;
}

}  // namespace game
