#pragma once
// The game's generic Bluetooth LE link: finds a peripheral by name, discovers the wanted
// services and characteristics, subscribes, writes and disconnects. It knows nothing of the
// Quorvel device (QuorvelAdapter derives from it) and nothing of the platform: the steps that
// differ are asked of the back end in use (link_backend.h), found through the engine's
// BleBackends service.
//
// States:
//   NotInitialized, Failed -> Initializing                (Initialize)
//   Initializing -> ScanningDevices                        (the back end is up)
//   Initializing -> Failed                                 (it cannot come up; no device)
//   ScanningDevices -> ScanningServicesAndCharacteristics  (device found by name)
//   ScanningDevices -> Failed                              (scan over without a match)
//   ScanningServicesAndCharacteristics -> Initialized | Failed
//   any -> Failed                                          (a platform's error callback)
//   Initialized -> CleaningUp -> NotInitialized            (Deinitialize)
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/guarded_call.h"
#include "engine/engine.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/link_backend.h"
#include "game/device/link/repeat_report.h"

namespace game {

enum class BluetoothState : std::int32_t {
  NotInitialized = 0,
  Initializing = 1,
  ScanningDevices = 2,
  ScanningServicesAndCharacteristics = 3,
  Initialized = 4,
  CleaningUp = 5,
  Failed = 6,
};
inline std::span<const char* const> EnumNames(BluetoothState) {
  static constexpr const char* names[] = {"NotInitialized", "Initializing", "ScanningDevices",
                                          "ScanningServicesAndCharacteristics", "Initialized",
                                          "CleaningUp", "Failed"};
  return names;
}
const char* ToString(BluetoothState state);

// Wanted services, each with its characteristics, kept in the order the entries were added
// (that order shows in error texts). Setting an existing service replaces its list in place.
class ServicesMap {
 public:
  using Entry = std::pair<std::string, std::vector<std::string>>;

  ServicesMap() = default;
  ServicesMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) Set(e.first, e.second);
  }

  void Set(const std::string& service, std::vector<std::string> characteristics) {
    for (auto& e : entries_)
      if (e.first == service) {
        e.second = std::move(characteristics);
        return;
      }
    entries_.emplace_back(service, std::move(characteristics));
  }
  const std::vector<std::string>* Find(const std::string& service) const {
    for (const auto& e : entries_)
      if (e.first == service) return &e.second;
    return nullptr;
  }
  bool Contains(const std::string& service) const { return Find(service) != nullptr; }
  void Erase(const std::string& service) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first == service; });
  }
  void Clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  friend bool operator==(const ServicesMap&, const ServicesMap&) = default;

 private:
  std::vector<Entry> entries_;
};

class BluetoothAdapter : public engine::Component {
 public:
  using LinkStateList = engine::CallbackList<BluetoothState>;

  BluetoothAdapter();
  ~BluetoothAdapter() override;

  BluetoothState state = BluetoothState::NotInitialized;
  std::string errorString;
  // The platform's id of the peripheral the last scan found (centrals: its address).
  std::string deviceId;
  // Seconds without a discovery report after which a discovery phase counts as finished;
  // also the extra wait on centrals. A scene setting.
  float timeToWaitPerScan = 1.0f;
  // Seconds a central may take to come up (its initialise answering either way) before the
  // attempt fails: a platform that never answers must not leave the link initialising.
  float timeToWaitForPlatform = 10.0f;
  // Wanted id, as written in the services map -> the id the platform reported for it.
  std::map<std::string, std::string> uuidMap;

  // Hears the new state on every change of `state` made by the link (for the trace and the
  // screen), synchronously, inside the operation or callback that changes it.
  [[nodiscard]] LinkStateList::Subscription SubscribeLinkState(const engine::Component& owner,
                                                               std::function<void(BluetoothState)> handler) {
    return linkStateChangedDelegates_.Subscribe(owner.life(), std::move(handler));
  }
  // For holders that are not components (the runner, tests): lives as long as the subscription.
  [[nodiscard]] LinkStateList::Subscription SubscribeLinkState(std::function<void(BluetoothState)> handler) {
    return linkStateChangedDelegates_.Subscribe(std::move(handler));
  }
  void UnsubscribeLinkState(LinkStateList::Subscription& s) { s.Release(); }

  // Derived classes that declare settings call this first.
  void VisitSettings(engine::SettingsVisitor& v) override;

  // Starts the initialisation task (first step at once). Does nothing while initialising,
  // cleaning up or initialized.
  void Initialize(const std::string& deviceName, const ServicesMap& servicesAndCharacteristics);
  bool IsInitialized() const { return state == BluetoothState::Initialized; }
  bool IsInitializing() const;
  bool FailedToInitialize() const { return state == BluetoothState::Failed; }
  const std::string& GetErrorString() const { return errorString; }

  // Starts the subscription task. Ids as written in the services map. The first step runs at
  // once and throws engine::InvalidOperationError when not initialized or an id is unknown.
  // A handler that throws drops that one notification; the first is reported, then how many
  // more at most once a second. The stream goes on.
  void SubscribeToCharacteristic(const std::string& service, const std::string& characteristic,
                                 ReceiveDataHandler receiveData);
  // Sends `data` without waiting. `force` lets it through in any state as long as both ids
  // are in the uuid map. Throws engine::InvalidOperationError with the fixed texts.
  void WriteToCharacteristic(const std::string& service, const std::string& characteristic,
                             std::span<const std::uint8_t> data, bool force);
  // Disconnects; with `cleanup` also releases the platform. Ends in NotInitialized. On a
  // central it blocks (through engine().Sleep) until the disconnect is reported, 5 s at most;
  // where nothing may block (engine().MayBlock() false) the link stays CleaningUp for those
  // frames instead, and reaches NotInitialized at their end.
  void Deinitialize(bool cleanup);
  // Releases the platform. Always returns false and clears `error`.
  bool CleanupBluetooth(std::string& error);
  // Gives an initialized link up (its device fell silent): the attempt ends, the platform
  // drops the connection without a blocking wait, and the link fails with `reason`.
  // Does nothing in any other state.
  void GiveUp(std::string reason);
  // Whether silence on an initialized link means it is lost (false while a replay runs).
  bool SilenceIsLoss() const { return Backend().SilenceIsLoss(); }

  // The platform id recorded for a wanted id, or null.
  const std::string* FindUuid(const std::string& wanted) const;

  // The connection attempt under way or last made (0: none since the last Deinitialize).
  // Tasks of the link's users compare it to tell that the attempt they served has ended.
  std::uint64_t AttemptId() const { return attempt_ ? attempt_->id() : 0; }

 protected:
  // The start-up: NotInitialized, no error, an empty uuid map. A derived Start calls it first.
  void Start() override;
  // Lets the back end deliver its callbacks (and a virtual device step) once per frame,
  // before the frame's updates: a jump decided on a sample moves in that frame.
  // A derived EarlyUpdate calls it.
  void EarlyUpdate() override;

 private:
  friend class LinkSession;

  LinkBackend& Backend() const;
  void SetState(BluetoothState next);
  void Fail(std::string error);
  void SetUuid(const std::string& wanted, const std::string& reported);
  engine::Task InitializeTask(std::string deviceName, ServicesMap wanted);
  engine::Task DisconnectTask(std::shared_ptr<LinkSession> ended, bool cleanup, std::uint64_t disconnect);
  engine::Task SubscribeTask(std::shared_ptr<LinkSession> attempt, std::string service, std::string characteristic,
                             ReceiveDataHandler receiveData);
  // The attempt under way, or one already over for calls made outside an attempt.
  LinkSession& Session();
  void RecordSample(LinkRecorder& recorder, const std::uint8_t* data, std::int32_t length);
  // A notification its receiver refused: the first is reported at once, later ones are
  // counted and reported together at most once a second.
  void Refused(const std::string& message);
  void ReportRefusedCount();

  LinkStateList linkStateChangedDelegates_;
  std::shared_ptr<LinkSession> attempt_;
  std::shared_ptr<LinkSession> idle_;
  std::uint64_t attempts_ = 0;
  std::uint64_t disconnects_ = 0;  // Deinitialize calls so far
  RepeatReport refused_{"notification"};
};

inline void LinkSession::Deliver(const ReceiveDataHandler& receiveData, const std::uint8_t* data,
                                 std::int32_t length) {
  if (!Live() || !receiveData) return;
  if (LinkRecorder* recorder = backends_->recorder()) link_->RecordSample(*recorder, data, length);
  // One bad notification (the receiver rejects its length) is dropped; the stream goes on.
  engine::GuardedCall([&] { receiveData(data, length); }, [this](const char* message) { link_->Refused(message); });
}

}  // namespace game
