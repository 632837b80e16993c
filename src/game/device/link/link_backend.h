#pragma once
// The steps of the BLE link that differ from one platform to the next, behind one interface:
// the link (bluetooth_adapter.h) keeps its states, its failure handling and its tasks once, and
// asks its back end only to find, discover, subscribe, write, disconnect, release and pump.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object_life.h"
#include "engine/core/task.h"

namespace engine {
class Engine;
}

namespace game {

class BleBackends;
class BluetoothAdapter;
class ServicesMap;
enum class BluetoothState : std::int32_t;

// Receives the bytes of one notification; `length` of them are valid (the bridge hands over
// its whole 512-byte buffer). Called once per notification, so an object's member is bound
// directly (one indirect call, no std::function in between); any other callable is held in
// a std::function.
class ReceiveDataHandler {
 public:
  using Callable = std::function<void(const std::uint8_t* data, std::int32_t length)>;

  ReceiveDataHandler() = default;
  ReceiveDataHandler(std::nullptr_t) {}
  template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, ReceiveDataHandler> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
             std::is_invocable_v<F&, const std::uint8_t*, std::int32_t>)
  ReceiveDataHandler(F&& callable) : callable_(std::make_shared<Callable>(std::forward<F>(callable))) {
    target_ = callable_.get();
    call_ = [](void* target, const std::uint8_t* data, std::int32_t length) {
      (*static_cast<Callable*>(target))(data, length);
    };
  }
  // `Member` of `object`, which must outlive every call.
  template <auto Member, typename T>
  static ReceiveDataHandler Bind(T& object) {
    ReceiveDataHandler h;
    h.target_ = &object;
    h.call_ = [](void* target, const std::uint8_t* data, std::int32_t length) {
      (static_cast<T*>(target)->*Member)(data, length);
    };
    return h;
  }

  void operator()(const std::uint8_t* data, std::int32_t length) const { call_(target_, data, length); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  void* target_ = nullptr;
  void (*call_)(void* target, const std::uint8_t* data, std::int32_t length) = nullptr;
  std::shared_ptr<Callable> callable_;
};

// One connection attempt of the link, as its back end sees it: what it may read and change
// of the link. An attempt begins with Initialize and ends when the link is deinitialized, a
// new attempt begins, the attempt fails, or the link goes; from then on every change made
// through it is ignored, and its tasks end at their next step (they test Live()). So a stale
// attempt can never move the state, the uuid map or the data of a newer one.
class LinkSession : public std::enable_shared_from_this<LinkSession> {
 public:
  // `backends`: the service the attempt's back end belongs to (null for a session that never
  // delivers: one already over).
  LinkSession(BluetoothAdapter& link, std::uint64_t id, BleBackends* backends = nullptr);
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // What a back end's callbacks hold: reads false once the attempt is over.
  class Handle {
   public:
    Handle() = default;
    explicit Handle(std::shared_ptr<LinkSession> session) : session_(std::move(session)) {}
    explicit operator bool() const { return session_ && session_->Live(); }
    LinkSession* operator->() const { return session_.get(); }

   private:
    std::shared_ptr<LinkSession> session_;
  };
  Handle Self() { return Handle(shared_from_this()); }

  std::uint64_t id() const { return id_; }
  BleBackends* backends() const { return backends_; }
  // The attempt is the link's current one and has not ended.
  bool Live() const { return !ended_ && linkLife_->alive; }
  void End() { ended_ = true; }

  engine::Engine& engine() const;

  BluetoothState state() const;
  // The changes below do nothing once the attempt is over.
  void SetState(BluetoothState next);
  // Records the error text and enters Failed; the attempt ends with it.
  void Fail(std::string error);
  // The device was found by name: its platform id is kept, and discovery is next.
  void FoundDevice(std::string id);
  const std::string& deviceId() const;

  // Wanted id -> the platform's id for it.
  void SetUuid(const std::string& wanted, const std::string& reported);
  const std::string* FindUuid(const std::string& wanted) const;

  // The service ids of the wanted map, in its order (set when the attempt begins).
  const std::vector<std::string>& wantedServices() const { return wantedServices_; }
  void SetWantedServices(std::vector<std::string> services) { wantedServices_ = std::move(services); }

  // Seconds of quiet after which a discovery phase counts as finished.
  float timeToWaitPerScan() const;
  // Seconds the platform may take to come up before the attempt fails.
  float timeToWaitForPlatform() const;
  // Real seconds of the frame under way.
  float FrameSeconds() const;

  // Hands one notification to its receiver; a receiver that refuses it (throws) has the
  // notification dropped and reported, and the stream goes on. Runs once per notification:
  // defined inline in bluetooth_adapter.h, which every back end includes.
  inline void Deliver(const ReceiveDataHandler& receiveData, const std::uint8_t* data, std::int32_t length);
  // A notification the back end could not even hand over (a size no notification can have):
  // reported as the receiver's refusals are, the first at once and then a count at most
  // once a second.
  void Refuse(const std::string& message);

 private:
  BluetoothAdapter* link_;
  BleBackends* backends_;
  std::shared_ptr<engine::ObjectLife> linkLife_;
  std::uint64_t id_;
  bool ended_ = false;
  std::vector<std::string> wantedServices_;
};

// The ids of an error text ("a, b"), in their order.
std::string JoinIds(const std::vector<std::string>& ids, const char* separator);
// A number of seconds for a text: "5 s", "0.25 s".
std::string SecondsText(float seconds);

class LinkBackend {
 public:
  virtual ~LinkBackend() = default;

  // What runs, for the log ("virtual central", "bridge /path/lib.so", "none: ...").
  virtual std::string Description() const = 0;

  // Brings the platform up: ends with the link in ScanningDevices, or Failed.
  virtual engine::Task Start(LinkSession& link) = 0;
  // Scans for the first device whose advertised name, lower-cased, holds `lowerName`: ends
  // through FoundDevice, or Failed. `deviceName` is the name as asked for, for error texts.
  virtual engine::Task Find(LinkSession& link, std::string deviceName, std::string lowerName) = 0;
  // Discovers the wanted services and characteristics into the uuid map, on the connected
  // device: ends Initialized, or Failed with the text that names what is missing.
  virtual engine::Task Discover(LinkSession& link, ServicesMap wanted) = 0;
  // Subscribes to a characteristic (ids in the platform's form). Runs as a task of the
  // link; each notification goes through link.Deliver.
  virtual engine::Task Subscribe(LinkSession& link, std::string service, std::string characteristic,
                                 ReceiveDataHandler receiveData) = 0;
  // Sends without waiting (ids in the platform's form). Throws InvalidOperationError with the
  // fixed text when the platform cannot take the data.
  virtual void Write(LinkSession& link, const std::string& service, const std::string& characteristic,
                     std::span<const std::uint8_t> data) = 0;
  // Drops the connection of an initialized link; may block (through the engine's Sleep)
  // until the platform reports it.
  virtual void Disconnect(LinkSession& link) = 0;
  // The same where nothing may block (a browser page): the wait, if any, spread across frames.
  // Back ends whose Disconnect does not wait keep this one.
  virtual engine::Task DisconnectAcrossFrames(LinkSession& link) {
    Disconnect(link);
    co_return;
  }
  // The attempt ended before it finished (Deinitialize while it ran; `at` is the state it
  // was in): stops what it had started on the platform, a device scan or a discovery
  // connection, so that nothing of it is left running or connected.
  virtual void Abandon(LinkSession& link, BluetoothState at) = 0;
  // An initialized link is given up on (its device fell silent): takes the connection down
  // on the platform without waiting for any report, so the frame goes on. Nothing to do
  // where the platform holds no connection of its own (the bridge, a replay).
  virtual void Drop(LinkSession&) {}
  // A live device streams without a pause, so a long silence means its link is gone (the
  // bridge tells of a loss no other way). A replay is silent past its end on purpose.
  virtual bool SilenceIsLoss() const { return true; }
  // Releases the platform.
  virtual void Release() = 0;
  // Once per frame (the link's after-frame step), and between the sleeps of a blocking
  // disconnect: lets the platform deliver what is due.
  virtual void Pump() = 0;
};

}  // namespace game
