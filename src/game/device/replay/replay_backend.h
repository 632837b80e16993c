#pragma once
// A recorded device session (device_recording.h) played back as the link's back end: the
// link finds, discovers and subscribes at once, and each recorded notification is handed to
// the subscriber when the device clock reaches the time it was received at, through the same
// path as a live device's (link, decode, detector, jumps). Commands are taken and dropped.
#include <memory>
#include <string>

#include "game/device/link/drain_budget.h"
#include "game/device/link/link_backend.h"
#include "game/device/replay/device_recording.h"

namespace game {

class BleBackends;

class ReplayBackend : public LinkBackend {
 public:
  // Notifications handed over in one frame at most; a backlog waits for the next frame.
  static constexpr int kSamplesPerFrame = 512;

  // `clock` is the device clock the recording's times are on (BleBackends::Now).
  ReplayBackend(std::string path, DeviceRecording recording, const BleBackends& clock);

  std::string Description() const override { return "replay " + path_; }
  engine::Task Start(LinkSession& link) override;
  engine::Task Find(LinkSession& link, std::string deviceName, std::string lowerName) override;
  engine::Task Discover(LinkSession& link, ServicesMap wanted) override;
  engine::Task Subscribe(LinkSession& link, std::string service, std::string characteristic,
                         ReceiveDataHandler receiveData) override;
  void Write(LinkSession&, const std::string&, const std::string&, std::span<const std::uint8_t>) override {}
  void Disconnect(LinkSession&) override;
  void Abandon(LinkSession&, BluetoothState) override;
  void Release() override;
  void Pump() override;
  // Past its end a recording is silent: that is no lost link.
  bool SilenceIsLoss() const override { return false; }

  // Events of the recording already played (samples handed over, and writes passed by).
  std::size_t played() const { return next_; }

 private:
  std::string path_;
  DeviceRecording recording_;
  const BleBackends* clock_;
  LinkSession::Handle link_;
  ReceiveDataHandler receiver_;
  std::size_t next_ = 0;
  bool endLogged_ = false;
  DrainBudget budget_{kSamplesPerFrame, "Replay"};
};

}  // namespace game
