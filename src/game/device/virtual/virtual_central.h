#pragma once
// The virtual device as the callback-style central reports it: ids as a phone gives them
// (lower case, no braces), every callback from Pump() on the caller's thread, timed by the
// clock it is given (the frame loop's, or a test's).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/device/link/ble_central.h"
#include "game/device/link/drain_budget.h"
#include "game/device/virtual/virtual_quorvel.h"

namespace game {

class VirtualCentral : public BleCentral {
 public:
  using Clock = std::function<double()>;

  VirtualCentral(std::shared_ptr<VirtualQuorvel> device, Clock clock);
  ~VirtualCentral() override;

  // Notifications handed over in one Pump at most; the rest wait for the next.
  static constexpr int kNotificationsPerPump = 512;

  std::string Name() const override { return "virtual central"; }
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
  void WriteCharacteristic(const std::string& address, const std::string& service, const std::string& characteristic,
                           std::span<const std::uint8_t> data, bool withResponse, WriteDoneCallback onWritten) override;
  void DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) override;

  VirtualQuorvel& device() { return *device_; }
  const std::shared_ptr<VirtualQuorvel>& sharedDevice() const { return device_; }

  // Non-empty: Initialize reports this error instead of success.
  std::string initializeError;
  // The platform's error callback fires with `error` at the next Pump (a later platform failure).
  void RaiseError(const std::string& error);
  // Every call the link made, with its arguments, in order ("ConnectToPeripheral C4:...").
  std::vector<std::string> calls;

 private:
  struct Event {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  void Schedule(double delay, std::function<void()> fn);
  void ScheduleReport(std::size_t index, double delay);
  template <typename F>
  void SafeCall(const char* what, F&& fn);

  std::shared_ptr<VirtualQuorvel> device_;
  Clock clock_;
  std::vector<Event> events_;
  std::uint64_t nextSeq_ = 0;
  ErrorCallback onError_;
  // A new scan or StopScan makes pending reports of the old scan stale.
  std::uint64_t scanGeneration_ = 0;
  bool scanning_ = false;
  std::vector<VirtualAdvertiser> scanned_;
  FoundCallback onFound_;
  FoundWithAdvertisementCallback onFoundWithAdvertisement_;
  // A disconnect makes pending discovery reports of that connection stale.
  std::uint64_t connectionGeneration_ = 0;
  AddressCallback onLinkLost_;
  std::string subscribedCharacteristic_;
  std::shared_ptr<DataCallback> onData_;
  DrainBudget notifications_{kNotificationsPerPump, "Virtual central notifications"};
};

}  // namespace game
