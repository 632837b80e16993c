#pragma once
// The callback-style BLE central that CentralBackend (central_backend.h) drives for the link:
// a phone platform, BlueZ on Linux, the virtual device.
//
// Contract for every implementation:
// - Calls from the link return at once; their results come back through the callbacks.
// - Callbacks run only on the frame thread, from inside Pump(): never from inside another
//   call of this interface, never during a step of the link's tasks.
// - Every callback may be empty; an empty one is simply not called.
// - A callback that throws is caught where the central calls it, logged, and delivery goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "game/device/link/link_backend.h"

namespace game {

// Where a central hands the bytes of each notification of one subscription. For the link it
// is the link's own receiver, reached through the attempt that subscribed: the one way bytes
// go from every central (BlueZ, the virtual device, the browser) into the game, one direct
// call and no std::function in between. Any other callable (a test's) is held in one.
class DataCallback {
 public:
  using Callable = std::function<void(const std::string& address, const std::string& characteristic,
                                      std::span<const std::uint8_t> bytes)>;

  DataCallback() = default;
  DataCallback(std::nullptr_t) {}
  template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, DataCallback> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
             std::is_invocable_v<F&, const std::string&, const std::string&, std::span<const std::uint8_t>>)
  DataCallback(F&& callable) : other_(std::make_shared<Callable>(std::forward<F>(callable))) {}
  // The link's receiver; nothing reaches it once the attempt is over.
  static DataCallback ToLink(LinkSession::Handle attempt, ReceiveDataHandler receiveData);

  void operator()(const std::string& address, const std::string& characteristic,
                  std::span<const std::uint8_t> bytes) const;
  explicit operator bool() const { return static_cast<bool>(receiveData_) || other_ != nullptr; }

 private:
  LinkSession::Handle attempt_;
  ReceiveDataHandler receiveData_;
  std::shared_ptr<Callable> other_;
};

class BleCentral {
 public:
  using ErrorCallback = std::function<void(const std::string& error)>;
  using DoneCallback = std::function<void()>;
  using AddressCallback = std::function<void(const std::string& address)>;
  using FoundCallback = std::function<void(const std::string& address, const std::string& name)>;
  using FoundWithAdvertisementCallback =
      std::function<void(const std::string& address, const std::string& name, int rssi,
                         std::span<const std::uint8_t> advertisement)>;
  using ServiceCallback = std::function<void(const std::string& address, const std::string& service)>;
  using CharacteristicCallback = std::function<void(const std::string& address, const std::string& service,
                                                    const std::string& characteristic)>;
  using NotificationStateCallback = std::function<void(const std::string& address, const std::string& characteristic)>;
  using DataCallback = game::DataCallback;
  using WriteDoneCallback = std::function<void(const std::string& characteristic)>;

  virtual ~BleCentral() = default;

  // A short name for the log and the trace ("virtual central", "bluez").
  virtual std::string Name() const = 0;

  // Delivers every callback that is due, on the calling (frame) thread. The link calls it once
  // per frame, and between the sleeps of its disconnect wait.
  virtual void Pump() = 0;

  // Exactly one of the two fires; `onError` may also fire at any later time.
  virtual void Initialize(bool asCentral, bool asPeripheral, DoneCallback onSuccess, ErrorCallback onError) = 0;
  virtual void DeInitialize(DoneCallback onDone) = 0;

  // What the link is about to look for: the wanted name and the service ids of the wanted map,
  // before each scan. A central that can only offer the player a choice of matching devices
  // (a browser's chooser) asks for these; the others need not listen.
  virtual void ExpectPeripheral(const std::string& /*name*/, const std::vector<std::string>& /*services*/) {}

  // Reports every peripheral seen, with its advertised name, through at least one of the two.
  // `serviceFilter` empty: no filter. `recordType`: the advertisement record type handed to
  // `onFoundWithAdvertisement` (255: manufacturer data).
  virtual void ScanForPeripherals(const std::vector<std::string>& serviceFilter, FoundCallback onFound,
                                  FoundWithAdvertisementCallback onFoundWithAdvertisement, bool rssiOnly,
                                  bool clearPeripheralList, int recordType) = 0;
  // No found callback fires after this returns.
  virtual void StopScan() = 0;

  // Reports the connection, then every service and characteristic of the peripheral.
  virtual void ConnectToPeripheral(const std::string& address, AddressCallback onConnected,
                                   ServiceCallback onService, CharacteristicCallback onCharacteristic,
                                   AddressCallback onDisconnected) = 0;
  // Ids in the platform's own form. `onData` fires once per notification with exactly its bytes.
  virtual void SubscribeCharacteristicWithDeviceAddress(const std::string& address, const std::string& service,
                                                        const std::string& characteristic,
                                                        NotificationStateCallback onNotificationState,
                                                        DataCallback onData) = 0;
  // Sends at once; nothing is awaited by the caller.
  virtual void WriteCharacteristic(const std::string& address, const std::string& service,
                                   const std::string& characteristic, std::span<const std::uint8_t> data,
                                   bool withResponse, WriteDoneCallback onWritten) = 0;
  // `onDisconnected` fires once the peripheral is disconnected (also when it already was).
  virtual void DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) = 0;
};

}  // namespace game
