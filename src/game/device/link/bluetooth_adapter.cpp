#include "game/device/link/bluetooth_adapter.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/text.h"

namespace game {

// ---------------------------------------------------------------- LinkSession

LinkSession::LinkSession(BluetoothAdapter& link, std::uint64_t id, BleBackends* backends)
    : link_(&link), backends_(backends), linkLife_(link.life()), id_(id) {}
engine::Engine& LinkSession::engine() const { return link_->engine(); }
BluetoothState LinkSession::state() const { return link_->state; }
void LinkSession::SetState(BluetoothState next) {
  if (Live()) link_->SetState(next);
}
void LinkSession::Fail(std::string error) {
  if (Live()) link_->Fail(std::move(error));
}
std::string JoinIds(const std::vector<std::string>& ids, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += separator;
    out += ids[i];
  }
  return out;
}

std::string SecondsText(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(seconds));
  return text;
}

void LinkSession::Refuse(const std::string& message) {
  if (Live()) link_->Refused(message);
}
void LinkSession::FoundDevice(std::string id) {
  if (!Live()) return;
  link_->deviceId = std::move(id);
  link_->SetState(BluetoothState::ScanningServicesAndCharacteristics);
}
const std::string& LinkSession::deviceId() const { return link_->deviceId; }
void LinkSession::SetUuid(const std::string& wanted, const std::string& reported) {
  if (Live()) link_->SetUuid(wanted, reported);
}
const std::string* LinkSession::FindUuid(const std::string& wanted) const { return link_->FindUuid(wanted); }
float LinkSession::timeToWaitPerScan() const { return link_->timeToWaitPerScan; }
float LinkSession::timeToWaitForPlatform() const { return link_->timeToWaitForPlatform; }
float LinkSession::FrameSeconds() const { return link_->time().unscaledDeltaTime; }

// ---------------------------------------------------------------- BluetoothAdapter

const char* ToString(BluetoothState state) {
  const auto names = EnumNames(state);
  const auto i = static_cast<std::size_t>(state);
  return i < names.size() ? names[i] : "Unknown";
}

BluetoothAdapter::BluetoothAdapter() : idle_(std::make_shared<LinkSession>(*this, 0)) {
  idle_->End();
  TakeEarlyUpdates();
}
BluetoothAdapter::~BluetoothAdapter() {
  if (attempt_) attempt_->End();
}

void BluetoothAdapter::VisitSettings(engine::SettingsVisitor& v) {
  v("timeToWaitPerScan", timeToWaitPerScan);
  v("timeToWaitForPlatform", timeToWaitForPlatform);
}

LinkSession& BluetoothAdapter::Session() { return attempt_ ? *attempt_ : *idle_; }

void BluetoothAdapter::Start() {
  SetState(BluetoothState::NotInitialized);
  errorString.clear();
  uuidMap.clear();
}

void BluetoothAdapter::EarlyUpdate() {
  Backend().Pump();
  ReportRefusedCount();
}

LinkBackend& BluetoothAdapter::Backend() const {
  // The attempt under way keeps the service its back end belongs to: a steady frame looks
  // nothing up.
  if (attempt_ && attempt_->backends()) return attempt_->backends()->backend();
  return BleBackends::Of(engine()).backend();
}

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
  // The failure ends the attempt: nothing it left behind (a late callback, a task at its
  // next step) may change the link after this.
  if (attempt_) attempt_->End();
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
  // A new attempt: whatever an older one left running is over from here on.
  if (attempt_) attempt_->End();
  const std::shared_ptr<LinkSession> attempt = std::make_shared<LinkSession>(*this, ++attempts_, &BleBackends::Of(engine()));
  std::vector<std::string> services;
  for (const auto& [service, characteristics] : wanted) services.push_back(service);
  attempt->SetWantedServices(std::move(services));
  attempt_ = attempt;
  SetState(BluetoothState::Initializing);
  engine::Log("Initializing bluetooth");
  LinkBackend& backend = Backend();
  // Ended by Deinitialize (or a newer attempt) while a step waited: end quietly.
  auto over = [this, &attempt] { return attempt_ != attempt; };
  // An error inside a step (a back end that throws, a broken invariant) must not leave the
  // link in a scanning state for good: nothing could start it again.
  try {
    co_await backend.Start(*attempt);
    if (over()) co_return;
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for device");
    co_await backend.Find(*attempt, deviceName, engine::ToLowerAscii(deviceName));
    if (over()) co_return;
    if (state == BluetoothState::Failed) {
      engine::Log("Failed: " + errorString);
      co_return;
    }

    engine::Log("Scanning for services and characteristics");
    uuidMap.clear();
    co_await backend.Discover(*attempt, wanted);
    if (over()) co_return;
    if (state == BluetoothState::Failed) engine::Log("Failed: " + errorString);
  } catch (const std::exception& e) {
    if (!attempt->Live()) co_return;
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
  if (!attempt_) throw engine::InvalidOperationError("Bluetooth is not initialized");
  if (LinkRecorder* recorder = BleBackends::Of(engine()).recorder())
    recorder->StreamStarted(BleBackends::Of(engine()).Now());
  StartTask(SubscribeTask(attempt_, *platformService, *platformCharacteristic, std::move(receiveData)));
}

engine::Task BluetoothAdapter::SubscribeTask(std::shared_ptr<LinkSession> attempt, std::string service,
                                             std::string characteristic, ReceiveDataHandler receiveData) {
  // Holds the attempt for as long as the back end's task runs on it.
  co_await Backend().Subscribe(*attempt, std::move(service), std::move(characteristic), std::move(receiveData));
}

void BluetoothAdapter::RecordSample(LinkRecorder& recorder, const std::uint8_t* data, std::int32_t length) {
  recorder.Sample(BleBackends::Of(engine()).Now(),
                  std::span<const std::uint8_t>(data, static_cast<std::size_t>(std::max(length, 0))));
}

void BluetoothAdapter::Refused(const std::string& message) {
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
  Backend().Write(Session(), *platformService, *platformCharacteristic, data);
  if (LinkRecorder* recorder = BleBackends::Of(engine()).recorder())
    recorder->Write(BleBackends::Of(engine()).Now(), service, characteristic, data);
}

void BluetoothAdapter::Deinitialize(bool cleanup) {
  // A disconnect still waited for across frames is overtaken by this one.
  const std::uint64_t disconnect = ++disconnects_;
  // The attempt ends here, whatever it was doing: its tasks stop at their next step and its
  // callbacks change nothing any more (also none during the disconnect wait below).
  const std::shared_ptr<LinkSession> ended = std::move(attempt_);
  attempt_.reset();
  if (ended) {
    const bool running = ended->Live() && IsInitializing();
    ended->End();
    if (running) Backend().Abandon(*ended, state);
  }
  if (state == BluetoothState::Initialized) {
    SetState(BluetoothState::CleaningUp);
    if (!engine().MayBlock()) {
      // Nothing may wait here (a browser page): the link stays CleaningUp while the platform
      // takes its frames to report the disconnect.
      StartTask(DisconnectTask(ended ? ended : idle_, cleanup, disconnect));
      return;
    }
    Backend().Disconnect(ended ? *ended : *idle_);
  }
  if (cleanup) CleanupBluetooth(errorString);
  SetState(BluetoothState::NotInitialized);
}

engine::Task BluetoothAdapter::DisconnectTask(std::shared_ptr<LinkSession> ended, bool cleanup,
                                              std::uint64_t disconnect) {
  co_await Backend().DisconnectAcrossFrames(*ended);
  if (disconnect != disconnects_) co_return;
  if (cleanup) CleanupBluetooth(errorString);
  SetState(BluetoothState::NotInitialized);
}

void BluetoothAdapter::GiveUp(std::string reason) {
  if (state != BluetoothState::Initialized) return;
  if (attempt_) Backend().Drop(*attempt_);
  Fail(std::move(reason));
  engine::Log("Failed: " + errorString);
}

bool BluetoothAdapter::CleanupBluetooth(std::string& error) {
  Backend().Release();
  error.clear();
  return false;
}

}  // namespace game
