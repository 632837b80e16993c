#include "game/device/quorvel/quorvel_adapter.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  v("linkSilenceSeconds", linkSilenceSeconds);
  v("reconnectFirstSeconds", reconnectFirstSeconds);
  v("reconnectLimitSeconds", reconnectLimitSeconds);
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
  if (!backoff_.Configure(reconnectFirstSeconds, reconnectLimitSeconds)) {
    engine::Log("QuorvelAdapter: reconnect waits of " + SecondsText(reconnectFirstSeconds) + " and " +
                SecondsText(reconnectLimitSeconds) +
                " cannot work (the first above 0, the limit at least the first and at most a day); using " +
                SecondsText(static_cast<float>(backoff_.first())) + " and " +
                SecondsText(static_cast<float>(backoff_.limit())));
  }
  if (!(linkSilenceSeconds > 0) || !std::isfinite(linkSilenceSeconds)) {
    engine::Log("QuorvelAdapter: linkSilenceSeconds must be above 0, not " + SecondsText(linkSilenceSeconds) +
                "; using 2 s");
    linkSilenceSeconds = 2.0f;
  }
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
      if (reconnecting_ && !connectOnStart && time().realTime >= reconnectAt_) {
        engine::Log("Reconnecting to the Quorvel device (attempt " + std::to_string(backoff_.attempts()) + ")");
        connectOnStart = true;
      }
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
        AttemptFailed(GetErrorString());
      } else if (IsInitialized()) {
        StartDataStream();
      }
      break;
    case QuorvelState::WaitingForData:
      if (IsInitialized() && time().realTime - waitingSince_ >= waitForDataSeconds) {
        // Subscribed and switched to real-time mode, yet silent: give up with a reason the
        // player can read, and free the link for the next Connect.
        const std::string text = "No data from the device within " + SecondsText(waitForDataSeconds);
        engine::Log("Failed: " + text);
        Deinitialize(false);
        failureReason_ = text;
        SetQuorvelState(QuorvelState::Failed);
        AttemptFailed(text);
      } else if (!IsInitialized() && !IsInitializing()) {
        // The link failed before the first sample (the device went away while subscribing):
        // this attempt is over; staying here would show "Connecting" for good.
        failureReason_.clear();
        engine::Log("Failed: " + FailureReason());
        SetQuorvelState(QuorvelState::Failed);
        AttemptFailed(FailureReason());
      }
      break;
    case QuorvelState::Initialized:
      WatchLink();
      break;
  }
}

void QuorvelAdapter::WatchLink() {
  const double now = time().realTime;
  if (samplesSeen_ != samplesReceived_) {
    samplesSeen_ = samplesReceived_;
    lastSampleAt_ = now;
  }
  if (linkLost_ || reconnecting_) {
    // Samples again: the connection is back.
    linkLost_ = reconnecting_ = false;
    backoff_.Reset();
    engine::Log("Reconnected to the Quorvel device");
    engine().Trace("connection", {{"event", "reconnected"}});
  }
  if (!IsInitialized()) {
    // The platform reported the loss (BlueZ, a phone's error callback): the link failed.
    LoseConnection(GetErrorString().empty() ? std::string("the link went down") : GetErrorString());
  } else if (SilenceIsLoss() && now - lastSampleAt_ >= linkSilenceSeconds) {
    // A link that says it is up but brings nothing (the bridge reports no loss otherwise).
    const std::string reason = "No data from the device for " + SecondsText(linkSilenceSeconds);
    GiveUp(reason);
    LoseConnection(reason);
  }
}

void QuorvelAdapter::LoseConnection(const std::string& reason) {
  engine::Log("Lost the connection to the Quorvel device: " + reason);
  failureReason_ = reason;
  linkLost_ = true;
  SetQuorvelState(QuorvelState::Failed);
  engine().Trace("connection", {{"event", "lost"}, {"reason", reason}});
  if (!linkLostDelegates_.Empty()) linkLostDelegates_.Invoke();
  backoff_.Reset();
  ScheduleReconnect();
}

void QuorvelAdapter::AttemptFailed(const std::string& reason) {
  if (!reconnecting_) return;
  engine::Log("Reconnecting failed: " + reason);
  ScheduleReconnect();
}

void QuorvelAdapter::ScheduleReconnect() {
  reconnecting_ = true;
  const double wait = backoff_.Next();
  reconnectAt_ = time().realTime + wait;
  engine::Log("Reconnecting in " + SecondsText(static_cast<float>(wait)));
  engine().Trace("reconnect", {{"attempt", backoff_.attempts()}, {"wait", wait}});
}

double QuorvelAdapter::SecondsToReconnect() const {
  if (!reconnecting_ || connectOnStart || quorvelState_ != QuorvelState::Failed) return 0;
  return std::max(0.0, reconnectAt_ - time().realTime);
}

engine::Task QuorvelAdapter::DataStreamTask() {
  engine::Log("Subscribing to data");
  SubscribeToCharacteristic(dataServiceId, dataTxCharacteristicId,
                            ReceiveDataHandler::Bind<&QuorvelAdapter::OnDataReceived>(*this));
  const std::uint64_t attempt = AttemptId();
  co_await engine::WaitRealSeconds{1.0};
  // A pause in the meantime ended this connection: the device was told to disconnect, and
  // a newer attempt sends its own command. A link lost meanwhile has nobody to take it.
  if (AttemptId() != attempt || FailedToInitialize()) co_return;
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
  if (paused) {
    // A connection that was up (or lost and being won back) is made again on the return,
    // and retried until it is; one being made, or asked for, gets its attempt. A failed
    // attempt stays failed: the player retries it.
    const bool up = quorvelState_ == QuorvelState::Initialized || reconnecting_;
    const bool asked = quorvelState_ == QuorvelState::Initializing ||
                       quorvelState_ == QuorvelState::WaitingForData || connectOnStart;
    returnTo_ = up ? Return::Reconnect : asked ? Return::Connect : Return::Nothing;
    reconnecting_ = false;
    ForceDisconnect(false);
    return;
  }
  const Return to = std::exchange(returnTo_, Return::Nothing);
  if (to == Return::Nothing) return;
  engine::Log("Back from the background: reconnecting to the Quorvel device");
  connectOnStart = true;
  if (to == Return::Reconnect) {
    backoff_.Reset();
    reconnecting_ = true;
    reconnectAt_ = time().realTime;
  }
}

void QuorvelAdapter::ApplicationQuit() {
  reconnecting_ = false;
  ForceDisconnect(true);
}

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
