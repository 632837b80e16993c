#include "game/device/replay/replay_backend.h"

#include "engine/core/log.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/bluetooth_adapter.h"

namespace game {
namespace {

// Times are written and read as decimal text: a sample is due once the clock is within this
// of its time, so a replay on the same clock hands it over in the frame it was received in.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

ReplayBackend::ReplayBackend(std::string path, DeviceRecording recording, const BleBackends& clock)
    : path_(std::move(path)), recording_(std::move(recording)), clock_(&clock) {}

engine::Task ReplayBackend::Start(LinkSession& link) {
  link.SetState(BluetoothState::ScanningDevices);
  co_return;
}

engine::Task ReplayBackend::Find(LinkSession& link, std::string, std::string) {
  link.FoundDevice("replay");
  co_return;
}

// The recording holds what the game received, so whatever the game wants is there, by its own ids.
engine::Task ReplayBackend::Discover(LinkSession& link, ServicesMap wanted) {
  for (const auto& [service, characteristics] : wanted) {
    link.SetUuid(service, service);
    for (const std::string& c : characteristics) link.SetUuid(c, c);
  }
  link.SetState(BluetoothState::Initialized);
  co_return;
}

engine::Task ReplayBackend::Subscribe(LinkSession& link, std::string, std::string, ReceiveDataHandler receiveData) {
  link_ = link.Self();
  receiver_ = std::move(receiveData);
  co_return;
}

void ReplayBackend::Disconnect(LinkSession&) {
  receiver_ = nullptr;
  link_ = {};
}

// Nothing runs between the steps of a replayed attempt; an attempt cut short only stops the stream.
void ReplayBackend::Abandon(LinkSession&, BluetoothState) {
  receiver_ = nullptr;
  link_ = {};
}

void ReplayBackend::Release() {
  receiver_ = nullptr;
  link_ = {};
}

void ReplayBackend::Pump() {
  if (!receiver_ || !link_) return;
  const double now = clock_->Now() - recording_.streamStart + kTimeTolerance;
  budget_.Begin();
  while (next_ < recording_.events.size() && recording_.events[next_].t <= now) {
    const RecordedEvent& event = recording_.events[next_];
    if (event.kind == RecordedEvent::Kind::Sample) {
      if (!budget_.Take()) break;
      ++next_;
      link_->Deliver(receiver_, event.bytes.data(), static_cast<std::int32_t>(event.bytes.size()));
      // The receiver may have disconnected the link.
      if (!receiver_ || !link_) return;
    } else {
      ++next_;
    }
  }
  if (next_ == recording_.events.size() && !endLogged_) {
    endLogged_ = true;
    engine::Log("Replay: the end of " + path_ + " was reached; the device is silent from here on");
  }
}

}  // namespace game
