#pragma once
// The link's back end over the Windows bridge library (win_ble_bridge.h): nothing calls back,
// everything is polled from the link's tasks, once per frame and never blocking.
#include <functional>
#include <memory>
#include <string>

#include "game/device/bridge/win_ble_bridge.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/link_backend.h"

namespace game {

class DeviceChoices;

class BridgeBackend : public LinkBackend {
 public:
  // The bridge library is the default back end where the build says the platform offers it
  // (a Windows build: CHOMP_BRIDGE_BY_DEFAULT, set by CMake).
  static constexpr bool kDefaultHere = CHOMP_BRIDGE_BY_DEFAULT;
  // Records taken from the bridge in one frame at most; the rest waits for the next.
  static constexpr int kDevicesPerFrame = 64;
  static constexpr int kNotificationsPerFrame = 512;

  explicit BridgeBackend(std::unique_ptr<WinBleBridge> bridge) : bridge_(std::move(bridge)) {}

  WinBleBridge& bridge() const { return *bridge_; }
  // Runs at the start of every Pump (a virtual bridge's clock).
  void SetBeforePump(std::function<void()> step) { beforePump_ = std::move(step); }

  std::string Description() const override;
  engine::Task Start(LinkSession& link) override;
  engine::Task Find(LinkSession& link, std::string deviceName, std::string lowerName) override;
  engine::Task Discover(LinkSession& link, ServicesMap wanted) override;
  engine::Task Subscribe(LinkSession& link, std::string service, std::string characteristic,
                         ReceiveDataHandler receiveData) override;
  void Write(LinkSession& link, const std::string& service, const std::string& characteristic,
             std::span<const std::uint8_t> data) override;
  // The bridge has no call for it: the device is told by the connection's command.
  void Disconnect(LinkSession&) override {}
  // A device scan left running would go on queueing records for nobody.
  void Abandon(LinkSession&, BluetoothState at) override;
  void Release() override { bridge_->Quit(); }
  void Pump() override {
    if (beforePump_) beforePump_();
  }

 private:
  std::unique_ptr<WinBleBridge> bridge_;
  std::function<void()> beforePump_;
};

// The `--device bridge[:PATH]` entry.
void RegisterBridgeDevice(DeviceChoices& choices);

}  // namespace game
