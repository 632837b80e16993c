#pragma once
// The back end when there is no device: the link fails to initialise with the reason, and
// nothing else ever reaches the platform.
#include <string>

#include "game/device/link/link_backend.h"

namespace game {

class NoDeviceBackend : public LinkBackend {
 public:
  explicit NoDeviceBackend(std::string reason) : reason_(std::move(reason)) {}

  const std::string& reason() const { return reason_; }

  std::string Description() const override { return "none: " + reason_; }
  engine::Task Start(LinkSession& link) override;
  engine::Task Find(LinkSession& link, std::string deviceName, std::string lowerName) override;
  engine::Task Discover(LinkSession& link, ServicesMap wanted) override;
  engine::Task Subscribe(LinkSession& link, std::string service, std::string characteristic,
                         ReceiveDataHandler receiveData) override;
  void Write(LinkSession&, const std::string&, const std::string&, std::span<const std::uint8_t>) override {}
  void Disconnect(LinkSession&) override {}
  void Release() override {}
  void Pump() override {}

 private:
  std::string reason_;
};

}  // namespace game
