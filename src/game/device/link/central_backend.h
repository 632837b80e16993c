#pragma once
// The link's back end over a callback-style central (ble_central.h): a phone platform, BlueZ,
// the virtual device. Its reports arrive through the central's callbacks inside Pump().
#include <memory>
#include <string>

#include "game/device/link/ble_central.h"
#include "game/device/link/link_backend.h"

namespace game {

class CentralBackend : public LinkBackend {
 public:
  explicit CentralBackend(std::unique_ptr<BleCentral> central) : central_(std::move(central)) {}

  BleCentral& central() const { return *central_; }

  std::string Description() const override { return central_->Name(); }
  engine::Task Start(LinkSession& link) override;
  engine::Task Find(LinkSession& link, std::string deviceName, std::string lowerName) override;
  engine::Task Discover(LinkSession& link, ServicesMap wanted) override;
  engine::Task Subscribe(LinkSession& link, std::string service, std::string characteristic,
                         ReceiveDataHandler receiveData) override;
  void Write(LinkSession& link, const std::string& service, const std::string& characteristic,
             std::span<const std::uint8_t> data) override;
  void Disconnect(LinkSession& link) override;
  engine::Task DisconnectAcrossFrames(LinkSession& link) override;
  void Abandon(LinkSession& link, BluetoothState at) override;
  void Drop(LinkSession& link) override;
  void Release() override;
  void Pump() override { central_->Pump(); }

 private:
  // Asks the central to disconnect; the flag turns true once it reports it.
  std::shared_ptr<bool> StartDisconnect(LinkSession& link);

  std::unique_ptr<BleCentral> central_;
};

}  // namespace game
