#pragma once
// The BLE central of a browser page, over Web Bluetooth (web_bluetooth.js). The browser shows
// the player a chooser of the devices whose name starts with the wanted one, and allows the
// wanted services; it needs a user gesture for that, so a scan without one waits for the next
// click. Link loss is reported through the initialise error callback (and the connection's
// disconnect callback when one is given).
#include <cstdint>
#include <string>
#include <vector>

#include "game/device/link/ble_central.h"

namespace game {

class WebBluetoothCentral : public BleCentral {
 public:
  // Records taken from the browser per frame, at most: a flood waits for the next frames.
  static constexpr int kRecordsPerFrame = 256;
  // The longest notification or text taken; longer bytes are refused, longer texts cut.
  static constexpr int kMaxBytes = 512;
  static constexpr int kMaxText = 256;

  WebBluetoothCentral();
  ~WebBluetoothCentral() override;
  WebBluetoothCentral(const WebBluetoothCentral&) = delete;
  WebBluetoothCentral& operator=(const WebBluetoothCentral&) = delete;

  // True when this browser offers navigator.bluetooth at all.
  static bool Available();

  std::string Name() const override { return "web bluetooth"; }
  void Pump() override;

  void Initialize(bool asCentral, bool asPeripheral, DoneCallback onSuccess, ErrorCallback onError) override;
  void DeInitialize(DoneCallback onDone) override;
  void ExpectPeripheral(const std::string& name, const std::vector<std::string>& services) override;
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
                           const std::string& characteristic, std::span<const std::uint8_t> data,
                           bool withResponse, WriteDoneCallback onWritten) override;
  void DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) override;

 private:
  void Dispatch(int kind, const std::string& a, const std::string& b, std::span<const std::uint8_t> bytes,
                int bytesLength);

  int id_;
  DoneCallback onReady_;
  ErrorCallback onError_;
  FoundCallback onFound_;
  AddressCallback onConnected_;
  ServiceCallback onService_;
  CharacteristicCallback onCharacteristic_;
  AddressCallback onLost_;
  std::string connectedAddress_;
  struct Subscription {
    std::string characteristic;  // lower case, as the browser reports it
    DataCallback onData;
  };
  std::vector<Subscription> subscriptions_;
  std::vector<AddressCallback> onDisconnected_;
  std::vector<DoneCallback> onDeinitialized_;
  std::vector<WriteDoneCallback> onWritten_;
  long refusedBytes_ = 0;
};

}  // namespace game
