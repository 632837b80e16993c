#include "game/device/quorvel/quorvel_adapter.h"

#include "engine/engine.h"

namespace game {

const char* ToString(QuorvelState state) {
  const auto names = EnumNames(state);
  const auto i = static_cast<std::size_t>(state);
  return i < names.size() ? names[i] : "Unknown";
}

void QuorvelAdapter::VisitSettings(engine::SettingsVisitor& v) {
  BluetoothAdapter::VisitSettings(v);
  v("deviceName", deviceName);
  v("infoServiceId", infoServiceId);
  v("macAddressCharacteristicId", macAddressCharacteristicId);
  v("realtimeModeHex", realtimeModeHex);
  v("forceDisconnectHex", forceDisconnectHex);
  v("setMotorPrefixHex", setMotorPrefixHex);
  v("dataServiceId", dataServiceId);
  v("dataTxCharacteristicId", dataTxCharacteristicId);
  v("connectOnStart", connectOnStart);
}

void QuorvelAdapter::Start() {
  BluetoothAdapter::Start();
  linkStateSubscription_ = SubscribeLinkState(*this, [this](BluetoothState next) {
    engine().Trace("device", {{"source", "link"}, {"state", ToString(next)}});
  });
  SetQuorvelState(QuorvelState::NotInitialized);
  servicesAndCharacteristics = ServicesMap();
  servicesAndCharacteristics.Set(infoServiceId, {macAddressCharacteristicId});
  servicesAndCharacteristics.Set(dataServiceId, {dataTxCharacteristicId});
}

void QuorvelAdapter::Connect() {
  const bool linkIdle = !IsInitialized() && !IsInitializing();
  // A link that finished connecting after a pause had already dropped this connection
  // is taken up again by the next step (see Update).
  const bool linkOrphaned = IsInitialized() && (quorvelState_ == QuorvelState::NotInitialized ||
                                                quorvelState_ == QuorvelState::Failed);
  if (linkIdle || linkOrphaned) connectOnStart = true;
}

void QuorvelAdapter::Update() {
  switch (quorvelState_) {
    case QuorvelState::NotInitialized:
    case QuorvelState::Failed:
      if (!connectOnStart) break;
      if (!IsInitialized() && !IsInitializing()) {
        engine::Log("Trying to initialize");
        connectOnStart = false;
        Initialize(deviceName, servicesAndCharacteristics);
        SetQuorvelState(QuorvelState::Initializing);
      } else if (IsInitialized()) {
        // The attempt that a pause interrupted has brought the link up after all: go on
        // from there instead of leaving a link that no request can ever use.
        connectOnStart = false;
        engine::Log("Initialized, subscribing");
        SetQuorvelState(QuorvelState::WaitingForData);
        StartTask(DataStreamTask());
      }
      break;
    case QuorvelState::Initializing:
      if (FailedToInitialize()) {
        engine::Log("Failed to initialized");
        SetQuorvelState(QuorvelState::Failed);
      } else if (IsInitialized()) {
        engine::Log("Initialized, subscribing");
        SetQuorvelState(QuorvelState::WaitingForData);
        StartTask(DataStreamTask());
      }
      break;
    case QuorvelState::WaitingForData:
    case QuorvelState::Initialized:
      // The link was lost after the connection was made (it failed or went idle under
      // it). A Connect request then starts over, as from NotInitialized.
      if (connectOnStart && !IsInitialized() && !IsInitializing()) {
        engine::Log("Trying to initialize");
        connectOnStart = false;
        Initialize(deviceName, servicesAndCharacteristics);
        SetQuorvelState(QuorvelState::Initializing);
      }
      break;
  }
}

engine::Task QuorvelAdapter::DataStreamTask() {
  engine::Log("Subscribing to data");
  SubscribeToCharacteristic(dataServiceId, dataTxCharacteristicId,
                            [this](const std::uint8_t* data, std::int32_t length) { OnDataReceived(data, length); });
  co_await engine::WaitRealSeconds{1.0};
  engine::Log("Setting to real-time mode");
  WriteCommand(infoServiceId, macAddressCharacteristicId, realtimeModeHex, true);
}

void QuorvelAdapter::OnDataReceived(const std::uint8_t* data, std::int32_t length) {
  if (length != quorvel_wire::kSampleLength)
    throw engine::InvalidOperationError("Expected 20 bytes of data but received " + std::to_string(length));
  if (quorvelState_ == QuorvelState::WaitingForData) SetQuorvelState(QuorvelState::Initialized);
  const QuorvelData sample = ConvertBytesToQuorvelData(data, quorvel_wire::kSampleLength);
  if (!quorvelDataSubscribers_.Empty()) quorvelDataSubscribers_.Invoke(sample);
}

void QuorvelAdapter::SetMotorSpeed(int speed) {
  if (!IsInitialized()) return;
  const int clamped = quorvel_wire::ClampMotorSpeed(speed);
  engine::Log("Setting speed to: " + std::to_string(clamped));
  const std::vector<std::uint8_t> bytes = ConvertHexStringToBytes(setMotorPrefixHex + quorvel_wire::MotorSpeedHex(clamped));
  Write(infoServiceId, macAddressCharacteristicId, bytes, false);
  engine().Trace("motor", {{"speed", clamped}});
  if (!motorSpeedSubscribers_.Empty()) motorSpeedSubscribers_.Invoke(clamped);
}

void QuorvelAdapter::WriteCommand(const std::string& service, const std::string& characteristic,
                                  const std::string& hex, bool force) {
  Write(service, characteristic, ConvertHexStringToBytes(hex), force);
}

void QuorvelAdapter::Write(const std::string& service, const std::string& characteristic,
                           std::span<const std::uint8_t> bytes, bool force) {
  WriteToCharacteristic(service, characteristic, bytes, force);
  if (engine().Tracing())
    engine().Trace("ble.write", {{"service", service},
                                 {"characteristic", characteristic},
                                 {"bytes", quorvel_wire::BytesToHex(bytes.data(), bytes.size())}});
}

void QuorvelAdapter::ApplicationPaused(bool paused) {
  if (paused) ForceDisconnect();
}

void QuorvelAdapter::ApplicationQuit() { ForceDisconnect(); }

void QuorvelAdapter::ForceDisconnect() {
  if (IsInitialized()) {
    WriteCommand(infoServiceId, macAddressCharacteristicId, forceDisconnectHex, true);
    // Gives the device time to act on the command before the link goes away.
    engine().Sleep(1.0);
  }
  SetQuorvelState(QuorvelState::NotInitialized);
  Deinitialize(false);
}

void QuorvelAdapter::SetQuorvelState(QuorvelState next) {
  if (next == quorvelState_) return;
  quorvelState_ = next;
  engine().Trace("device", {{"source", "connection"}, {"state", ToString(next)}});
}

}  // namespace game
