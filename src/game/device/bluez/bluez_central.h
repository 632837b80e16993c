#pragma once
// The BLE central over BlueZ (bluetoothd's D-Bus API, BlueZ 5.66) for Linux desktops.
//
// Everything happens on the frame thread: calls from the link only send asynchronous D-Bus
// messages, and Pump() reads the bus without blocking and runs every reply and signal. The
// bus connection and its signal matches are set up once, at the first Initialize (the only
// calls that wait for the bus). The ids it reports are BlueZ's UUID strings and the devices'
// addresses; the object paths behind them stay inside.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/device/link/ble_central.h"
#include "game/device/link/drain_budget.h"
#include "game/device/link/repeat_report.h"
#include "game/device/bluez/bluez_objects.h"

namespace sdbus {
class IConnection;
class IProxy;
class Message;
class MethodReply;
class Error;
}  // namespace sdbus

namespace game {

class BluezCentral : public BleCentral {
 public:
  struct Options {
    // Real seconds, for the time limits below (the link's clock; nothing here reads a clock).
    std::function<double()> now;
    // Where the connection comes from; empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS is honoured).
    std::function<std::unique_ptr<sdbus::IConnection>()> connect;
    // Folder of the kernel's radio switches, read when an adapter is off to tell "blocked" apart.
    std::string rfkillRoot = "/sys/class/rfkill";
    // After the Connect reply: how long to wait for ServicesResolved.
    double servicesResolvedTimeout = 20;
    // D-Bus time limit of Connect (BlueZ gives up on its own after about as long).
    double connectTimeout = 40;
    // D-Bus time limit of the question Initialize asks (its answer, either way, is the one
    // callback Initialize promises).
    double initializeTimeout = 8;
  };

  BluezCentral();
  explicit BluezCentral(Options options);
  ~BluezCentral() override;
  BluezCentral(const BluezCentral&) = delete;
  BluezCentral& operator=(const BluezCentral&) = delete;

  // Bus messages (replies and signals) handled in one Pump at most; the rest wait for the next.
  static constexpr int kMessagesPerPump = 2000;

  std::string Name() const override { return "bluez"; }
  void Pump() override;

  void Initialize(bool asCentral, bool asPeripheral, DoneCallback onSuccess, ErrorCallback onError) override;
  void DeInitialize(DoneCallback onDone) override;
  void ScanForPeripherals(const std::vector<std::string>& serviceFilter, FoundCallback onFound,
                          FoundWithAdvertisementCallback onFoundWithAdvertisement, bool rssiOnly,
                          bool clearPeripheralList, int recordType) override;
  void StopScan() override;
  void ConnectToPeripheral(const std::string& address, AddressCallback onConnected, ServiceCallback onService,
                           CharacteristicCallback onCharacteristic, AddressCallback onDisconnected) override;
  void SubscribeCharacteristicWithDeviceAddress(const std::string& address, const std::string& service,
                                                const std::string& characteristic,
                                                NotificationStateCallback onNotificationState,
                                                DataCallback onData) override;
  void WriteCharacteristic(const std::string& address, const std::string& service,
                           const std::string& characteristic, std::span<const std::uint8_t> data, bool withResponse,
                           WriteDoneCallback onWritten) override;
  void DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) override;

  // What the back end is doing, in plain words, for the on-screen status and the log
  // ("Bluetooth adapter hci0 is switched off", "Searching for devices", ...).
  const std::string& Status() const { return status_; }
  // The adapter in use ("/org/bluez/hci0"), once initialised.
  const std::string& AdapterPath() const { return adapterPath_; }
  // Messages handled by the last Pump (replies and signals), for measurements.
  int LastPumpMessages() const { return lastPumpMessages_; }

 private:
  enum class Discovery { Idle, Starting, Active, Stopping };
  enum class Phase { WaitingForScanStop, Connecting, Resolving, Connected };
  struct Connection {
    std::string address;
    std::string path;
    Phase phase = Phase::WaitingForScanStop;
    double deadline = 0;
    AddressCallback onConnected;
    ServiceCallback onService;
    CharacteristicCallback onCharacteristic;
    AddressCallback onDisconnected;
    std::vector<AddressCallback> disconnectWaiters;
    bool disconnectRequested = false;
  };
  struct Subscription {
    std::string address;
    std::string characteristic;  // as the link asked for it
    DataCallback onData;
  };

  bool EnsureBus(std::string& error);
  void RefreshObjects(DoneCallback onSuccess, ErrorCallback onError);
  std::string CheckAdapter();
  bool AdapterBlocked(const std::string& path) const;
  sdbus::IProxy& ProxyFor(const std::string& path);
  void Call(const std::string& path, const char* interface, const char* method,
            const std::function<void(sdbus::Message&)>& arguments,
            std::function<void(sdbus::MethodReply&, const sdbus::Error*)> onReply, double timeout = 0);

  void OnInterfacesAdded(sdbus::Message& message);
  void OnInterfacesRemoved(sdbus::Message& message);
  void OnPropertiesChanged(sdbus::Message& message);
  void OnNotification(sdbus::Message& message, const std::string& path, const Subscription& to);
  void OnNameOwnerChanged(sdbus::Message& message);
  void DeviceChanged(const std::string& path, const bluez::PropertyChanges& changes);
  void AdapterChanged(const std::string& path);

  void StartDiscovery();
  void DiscoveryIdle();
  void ReportDevice(const std::string& path);
  void SendConnect(Connection& c);
  void ReportConnected(Connection& c);
  void ConnectionLost(const std::string& path);
  void CheckDeadlines();
  void Fail(const std::string& error);
  void Defer(std::function<void()> call);

  // Calls a callback of the link; one that throws is logged and delivery goes on.
  template <typename F, typename... Args>
  void Safe(const char* what, const F& callback, Args&&... args);

  Options options_;
  std::unique_ptr<sdbus::IConnection> bus_;
  std::vector<std::unique_ptr<void, std::function<void(void*)>>> matches_;
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies_;
  bluez::BluezObjects objects_;
  std::string adapterPath_;
  bool initialized_ = false;
  ErrorCallback onError_;
  std::vector<std::function<void()>> deferred_;
  bool closing_ = false;
  DoneCallback onClosed_;

  Discovery discovery_ = Discovery::Idle;
  bool scanning_ = false;  // the link wants found reports
  FoundCallback onFound_;
  FoundWithAdvertisementCallback onFoundWithAdvertisement_;
  std::vector<std::string> serviceFilter_;

  std::map<std::string, Connection> connections_;      // by device path
  std::map<std::string, std::shared_ptr<const Subscription>> subscriptions_;  // by characteristic path
  std::vector<std::uint8_t> value_;  // the last notification's bytes
  std::string interfaceName_;        // the last PropertiesChanged's interface
  std::string status_;
  int lastPumpMessages_ = 0;
  DrainBudget messages_{kMessagesPerPump, "BlueZ messages"};
  // bluetoothd is a peer: what it sends that cannot be read is logged first, then counted.
  RepeatReport malformed_{"malformed message"};
  std::uint64_t generation_ = 0;  // bumped by DeInitialize; replies from before it are dropped
};

}  // namespace game
