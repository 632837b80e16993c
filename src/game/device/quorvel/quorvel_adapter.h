#pragma once
// The connection to the Quorvel device: its name and ids, the order of connecting,
// subscribing and switching to real-time mode, the motor command, the forced disconnect
// on pause and quit, and the two callback lists the rest of the game hears it through.
//
// Connection states (beside the link's own):
//   NotInitialized, Failed --pending connect request, link idle--> Initializing
//   Initializing --link failed--> Failed
//   Initializing --link initialized (data-stream task starts)--> WaitingForData
//   WaitingForData --first sample of exactly 20 bytes--> Initialized
//   WaitingForData --no sample within waitForDataSeconds (link taken down)--> Failed
//   WaitingForData --the link failed or went down under it--> Failed
//   Initialized --the link failed, or no sample for linkSilenceSeconds--> Failed (lost)
//   any --application paused or quitting--> NotInitialized
//
// A lost connection is won back by itself: attempts follow after the waits of
// ReconnectBackoff (1, 2, 4 ... 30 s by default), each timed from the end of the one before,
// until one reaches Initialized. Coming back from the background makes again at once a
// connection that was up (retried the same way) or being made.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/link/reconnect_backoff.h"
#include "game/device/quorvel/quorvel_data.h"
#include "game/device/quorvel/quorvel_ids.h"

namespace game {

enum class QuorvelState : std::int32_t {
  NotInitialized = 0,
  Initializing = 1,
  WaitingForData = 2,
  Initialized = 3,
  Failed = 4,
};
inline std::span<const char* const> EnumNames(QuorvelState) {
  static constexpr const char* names[] = {"NotInitialized", "Initializing", "WaitingForData", "Initialized",
                                          "Failed"};
  return names;
}
const char* ToString(QuorvelState state);

// Receives each motor speed sent, already clamped to 0..100.
using MotorSpeedHandler = std::function<void(int)>;

class QuorvelAdapter : public BluetoothAdapter {
 public:
  using QuorvelData = game::QuorvelData;
  using QuorvelDataList = engine::CallbackList<const QuorvelData&>;
  using MotorSpeedList = engine::CallbackList<int>;
  using LinkLostList = engine::CallbackList<>;

  // Settings.
  std::string deviceName = "Quorvel2";
  std::string infoServiceId = quorvel_ids::Braced(quorvel_ids::kInfoService);
  std::string macAddressCharacteristicId = quorvel_ids::Braced(quorvel_ids::kCommandCharacteristic);
  std::string realtimeModeHex{quorvel_ids::kRealtimeModeHex};
  std::string forceDisconnectHex{quorvel_ids::kForceDisconnectHex};
  std::string setMotorPrefixHex{quorvel_ids::kSetMotorPrefixHex};
  std::string dataServiceId = quorvel_ids::Braced(quorvel_ids::kDataService);
  std::string dataTxCharacteristicId = quorvel_ids::Braced(quorvel_ids::kDataCharacteristic);
  // The scene's connect-at-start switch, and afterwards the pending connect request.
  bool connectOnStart = false;
  // Real seconds from subscribing to the first sample before the connection gives up on a
  // device that does not stream (the real-time command goes out a second after subscribing).
  float waitForDataSeconds = 5.0f;
  // Real seconds without a sample on a connection that had samples before it counts as lost.
  float linkSilenceSeconds = 2.0f;
  // After a loss: the wait before the first attempt to reconnect, doubled after each failed
  // attempt up to the limit. Real seconds.
  float reconnectFirstSeconds = 1.0f;
  float reconnectLimitSeconds = 30.0f;

  // The map handed to the link, built at start-up: the info service first.
  ServicesMap servicesAndCharacteristics;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;
  void ApplicationPaused(bool paused) override;
  void ApplicationQuit() override;

  // Asks for a connection; it starts at the next per-frame step, or, while the link is still
  // busy with an attempt that is not this connection's, as soon as the link is free.
  void Connect();
  QuorvelState quorvelState() const { return quorvelState_; }
  bool IsQuorvelInitialized() const { return IsInitialized() && quorvelState_ == QuorvelState::Initialized; }
  // Why the last attempt failed, for the screen: the connection's own reason (a device that
  // sent no data) or else the link's error text.
  const std::string& FailureReason() const { return failureReason_.empty() ? GetErrorString() : failureReason_; }
  // Sets the vibration motor's speed (clamped to 0..100); nothing happens while the link is down.
  void SetMotorSpeed(int speed);

  // The connection was lost during use and is not back yet (the reconnection runs, or the
  // application went to the background meanwhile).
  bool LinkLost() const { return linkLost_; }
  // An attempt to reconnect is due or under way.
  bool Reconnecting() const { return reconnecting_; }
  // Real seconds until the next attempt to reconnect starts; 0 when one is under way or due.
  double SecondsToReconnect() const;

  // Hears each loss of the connection, inside the frame step that finds it, before the
  // reconnection starts. Tied to the owner's life.
  [[nodiscard]] LinkLostList::Subscription SubscribeLinkLost(const engine::Component& owner,
                                                             std::function<void()> handler) {
    return linkLostDelegates_.Subscribe(owner.life(), std::move(handler));
  }
  [[nodiscard]] LinkLostList::Subscription SubscribeLinkLost(std::function<void()> handler) {
    return linkLostDelegates_.Subscribe(std::move(handler));
  }

  // Every decoded sample, in order of subscription, inside OnDataReceived. Tied to the
  // owner's life: a destroyed owner is never called.
  [[nodiscard]] QuorvelDataList::Subscription SubscribeQuorvelData(const engine::Component& owner,
                                                                   QuorvelDataHandler handler) {
    return quorvelDataSubscribers_.Subscribe(owner.life(), std::move(handler));
  }
  // For holders that are not components (tests, benchmarks): lives as long as the subscription.
  [[nodiscard]] QuorvelDataList::Subscription SubscribeQuorvelData(QuorvelDataHandler handler) {
    return quorvelDataSubscribers_.Subscribe(std::move(handler));
  }
  void UnsubscribeQuorvelData(QuorvelDataList::Subscription& s) { s.Release(); }
  // Every motor speed sent, already clamped.
  [[nodiscard]] MotorSpeedList::Subscription SubscribeMotorSpeed(const engine::Component& owner,
                                                                 MotorSpeedHandler handler) {
    return motorSpeedSubscribers_.Subscribe(owner.life(), std::move(handler));
  }
  [[nodiscard]] MotorSpeedList::Subscription SubscribeMotorSpeed(MotorSpeedHandler handler) {
    return motorSpeedSubscribers_.Subscribe(std::move(handler));
  }
  void UnsubscribeMotorSpeed(MotorSpeedList::Subscription& s) { s.Release(); }

  static QuorvelData ConvertBytesToQuorvelData(const std::uint8_t* bytes, std::int32_t length) {
    return quorvel_wire::DecodeSample(bytes, length);
  }
  static std::vector<std::uint8_t> ConvertHexStringToBytes(const std::string& hex) {
    return quorvel_wire::HexToBytes(hex);
  }

  // The link's receiver for the data characteristic: one call per notification, so inline.
  // Public so that tests and benchmarks can feed it bytes directly.
  void OnDataReceived(const std::uint8_t* data, std::int32_t length) {
    if (length != quorvel_wire::kSampleLength) RefuseLength(length);
    ++samplesReceived_;
    if (quorvelState_ == QuorvelState::WaitingForData) SetQuorvelState(QuorvelState::Initialized);
    const QuorvelData sample = quorvel_wire::DecodeSample20(data);
    quorvelDataSubscribers_.Invoke(sample);  // nothing to do for an empty list
  }

 private:
  void WriteCommand(const std::string& service, const std::string& characteristic, const std::string& hex,
                    bool force);
  void Write(const std::string& service, const std::string& characteristic, std::span<const std::uint8_t> bytes,
             bool force);
  // `quitting`: no frame follows, so nothing is waited for across frames.
  void ForceDisconnect(bool quitting);
  engine::Task DisconnectAfterCommand(std::uint64_t attempt);
  engine::Task DataStreamTask();
  void SetQuorvelState(QuorvelState next);
  // Throws "Expected 20 bytes of data but received <length>".
  [[noreturn]] static void RefuseLength(std::int32_t length);

  QuorvelDataList quorvelDataSubscribers_;
  MotorSpeedList motorSpeedSubscribers_;
  LinkLostList linkLostDelegates_;
  void StartAttempt();
  void StartDataStream();
  void AttemptFailed(const std::string& reason);
  void WatchLink();
  void LoseConnection(const std::string& reason);
  void ScheduleReconnect();

  QuorvelState quorvelState_ = QuorvelState::NotInitialized;
  std::string failureReason_;
  double waitingSince_ = 0;  // real time at which WaitingForData began
  // Samples taken by OnDataReceived; compared once a frame to time the silence.
  std::uint64_t samplesReceived_ = 0;
  std::uint64_t samplesSeen_ = 0;
  double lastSampleAt_ = 0;  // real time of the frame that last saw a new sample
  ReconnectBackoff backoff_;
  bool linkLost_ = false;
  bool reconnecting_ = false;
  double reconnectAt_ = 0;  // real time of the next attempt while reconnecting
  // What the return from the background does, decided when the application left.
  enum class Return { Nothing, Connect, Reconnect };
  Return returnTo_ = Return::Nothing;
  // The device was told to disconnect and gets its second before the link goes (only where
  // that second passes across frames); connect requests wait for it.
  bool disconnecting_ = false;
  LinkStateList::Subscription linkStateSubscription_;
};

}  // namespace game
