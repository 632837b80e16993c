#include "game/device/quorvel/quorvel_adapter.h"

#include <cstdio>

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
  v("waitForDataSeconds", waitForDataSeconds);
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
  // Nothing to ask while this connection's own attempt runs or its link is up. Otherwise the
  // request is kept, also while the link is still busy (it starts once the link is free).
  const bool underWay = quorvelState_ == QuorvelState::Initializing ||
                        ((quorvelState_ == QuorvelState::WaitingForData || quorvelState_ == QuorvelState::Initialized) &&
                         (IsInitialized() || IsInitializing()));
  if (!underWay) connectOnStart = true;
}

void QuorvelAdapter::StartAttempt() {
  engine::Log("Trying to initialize");
  connectOnStart = false;
  failureReason_.clear();
  Initialize(deviceName, servicesAndCharacteristics);
  SetQuorvelState(QuorvelState::Initializing);
}

void QuorvelAdapter::StartDataStream() {
  engine::Log("Initialized, subscribing");
  waitingSince_ = time().realTime;
  SetQuorvelState(QuorvelState::WaitingForData);
  StartTask(DataStreamTask());
}

void QuorvelAdapter::Update() {
  switch (quorvelState_) {
    case QuorvelState::NotInitialized:
    case QuorvelState::Failed:
      if (!connectOnStart || disconnecting_) break;
      if (!IsInitialized() && !IsInitializing()) {
        StartAttempt();
      } else if (IsInitialized()) {
        // A link that is up under a connection that is not: go on from there instead of
        // leaving a link that no request can ever use.
        connectOnStart = false;
        failureReason_.clear();
        StartDataStream();
      }
      break;
    case QuorvelState::Initializing:
      if (FailedToInitialize()) {
        engine::Log("Failed to initialized");
        SetQuorvelState(QuorvelState::Failed);
      } else if (IsInitialized()) {
        StartDataStream();
      }
      break;
    case QuorvelState::WaitingForData:
      if (IsInitialized() && time().realTime - waitingSince_ >= waitForDataSeconds) {
        // Subscribed and switched to real-time mode, yet silent: give up with a reason the
        // player can read, and free the link for the next Connect.
        char text[96];
        std::snprintf(text, sizeof text, "No data from the device within %g s", static_cast<double>(waitForDataSeconds));
        engine::Log(std::string("Failed: ") + text);
        Deinitialize(false);
        failureReason_ = text;
        SetQuorvelState(QuorvelState::Failed);
        break;
      }
      [[fallthrough]];
    case QuorvelState::Initialized:
      // The link was lost after the connection was made (it failed or went idle under
      // it). A Connect request then starts over, as from NotInitialized.
      if (connectOnStart && !IsInitialized() && !IsInitializing()) StartAttempt();
      break;
  }
}

engine::Task QuorvelAdapter::DataStreamTask() {
  engine::Log("Subscribing to data");
  SubscribeToCharacteristic(dataServiceId, dataTxCharacteristicId,
                            ReceiveDataHandler::Bind<&QuorvelAdapter::OnDataReceived>(*this));
  const std::uint64_t attempt = AttemptId();
  co_await engine::WaitRealSeconds{1.0};
  // A pause in the meantime ended this connection: the device was told to disconnect, and
  // a newer attempt sends its own command.
  if (AttemptId() != attempt) co_return;
  engine::Log("Setting to real-time mode");
  WriteCommand(infoServiceId, macAddressCharacteristicId, realtimeModeHex, true);
}

void QuorvelAdapter::RefuseLength(std::int32_t length) {
  throw engine::InvalidOperationError("Expected 20 bytes of data but received " + std::to_string(length));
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
  if (paused) ForceDisconnect(false);
}

void QuorvelAdapter::ApplicationQuit() { ForceDisconnect(true); }

void QuorvelAdapter::ForceDisconnect(bool quitting) {
  if (IsInitialized() && !disconnecting_) {
    WriteCommand(infoServiceId, macAddressCharacteristicId, forceDisconnectHex, true);
    // Gives the device time to act on the command before the link goes away. Where nothing
    // may block, that second passes across frames, and the link goes at its end.
    if (engine().MayBlock()) {
      engine().Sleep(1.0);
    } else if (!quitting) {
      SetQuorvelState(QuorvelState::NotInitialized);
      disconnecting_ = true;
      StartTask(DisconnectAfterCommand(AttemptId()));
      return;
    }
  }
  if (disconnecting_ && !quitting) return;  // the second under way ends the link
  disconnecting_ = false;
  SetQuorvelState(QuorvelState::NotInitialized);
  Deinitialize(false);
}

engine::Task QuorvelAdapter::DisconnectAfterCommand(std::uint64_t attempt) {
  co_await engine::WaitRealSeconds{1.0};
  if (!disconnecting_) co_return;  // quitting took over
  disconnecting_ = false;
  // A link deinitialized meanwhile by someone else is left as it is.
  if (AttemptId() == attempt) Deinitialize(false);
}

void QuorvelAdapter::SetQuorvelState(QuorvelState next) {
  if (next == quorvelState_) return;
  quorvelState_ = next;
  engine().Trace("device", {{"source", "connection"}, {"state", ToString(next)}});
}

}  // namespace game
