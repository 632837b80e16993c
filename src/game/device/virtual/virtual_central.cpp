/*
 * Plays the platform's Bluetooth central over a simulated device. Calls from the game act on the
 * device at once, while their answers are queued as timed events and run from Pump(), so no
 * callback fires inside the call that asked for it. Pump() moves the device's clock, runs the due
 * events, reports a dropped link and then hands over notifications, in that order. Two generation
 * counters tie queued events to the scan or connection they belong to; raising one turns its older
 * events into no-ops without searching the queue.
 */
#include "game/device/virtual/virtual_central.h"

#include <algorithm>

#include "engine/core/guarded_call.h"
#include "engine/core/log.h"

namespace game {

VirtualCentral::VirtualCentral(std::shared_ptr<VirtualQuorvel> device, Clock clock)
    : device_(std::move(device)), clock_(std::move(clock)) {}

VirtualCentral::~VirtualCentral() = default;

template <typename F>
void VirtualCentral::SafeCall(const char* what, F&& fn) {
  // A platform must not be brought down by its listener; the stream goes on.
  engine::GuardedCall(std::forward<F>(fn), [what](const char* error) {
    engine::Log(std::string("Virtual central: the ") + what + " callback failed: " + error);
  });
}

void VirtualCentral::Record(std::string call) {
  if (calls.size() == kCallLog) calls.pop_front();
  calls.push_back(std::move(call));
}

// Due times count from the device's clock, which stands still between advances, so a delay starts
// at the last pump's time and not at the call's. The sequence number breaks ties between equal due
// times and marks which events existed before a pump.
void VirtualCentral::Schedule(double delay, std::function<void()> fn) {
  events_.push_back(Event{device_->Now() + delay, nextSeq_++, std::move(fn)});
}

// The clock must move first, since both the due events and a drop that a command asked for are
// judged against it. An event already due when the link drops still runs before the drop is
// reported.
void VirtualCentral::Pump() {
  device_->AdvanceTo(clock_());
  const double now = device_->Now();
  // Only what was scheduled before this pump: a callback that schedules more waits for the next.
  const std::uint64_t before = nextSeq_;
  // The earliest event is searched afresh each round because the callback may add events and so
  // invalidate any iterator. The 1e-9 tolerance lets an event due at 0.1 + 0.2, slightly above 0.3
  // in doubles, run in the pump at 0.3.
  for (;;) {
    auto next = events_.end();
    for (auto it = events_.begin(); it != events_.end(); ++it)
      if (it->seq < before && it->due <= now + 1e-9 &&
          (next == events_.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)))
        next = it;
    if (next == events_.end()) break;
    // Moved out and erased before the call: a callback that schedules more may reallocate events_,
    // which would move the running function under its own feet.
    std::function<void()> fn = std::move(next->fn);
    events_.erase(next);
    SafeCall("platform", fn);
  }
  if (device_->TakeLinkDropped()) {
    onData_.reset();
    // Connection and discovery reports still queued for the dropped link now fail their generation
    // check.
    ++connectionGeneration_;
    if (onLinkLost_) {
      // Called through a copy, since the callback may connect or disconnect again and so replace
      // onLinkLost_ while it runs.
      AddressCallback lost = onLinkLost_;
      SafeCall("disconnect", [&] { lost(device_->settings().address); });
    }
    // A link lost, not dropped on the game's command: a phone reports it through the
    // platform's error callback.
    if (device_->TakeLinkLost() && onError_) {
      ErrorCallback onError = onError_;
      SafeCall("error", [&] { onError("Lost the link to " + device_->settings().name); });
    }
  }
  // Held for the whole drain: a callback that unsubscribes must not destroy the one running.
  if (std::shared_ptr<DataCallback> onData = onData_) {
    std::uint8_t bytes[VirtualQuorvel::kMaxNotification];
    int n;
    // The budget is spent before a notification is taken, because NextNotification removes it from
    // the device; the other order would lose one when the budget runs out. A length of 0 is a
    // valid empty notification and only a negative one ends the drain. Comparing the pointers
    // stops it once a callback unsubscribes or subscribes anew.
    notifications_.Begin();
    while (onData_ == onData && notifications_.Take() && (n = device_->NextNotification(bytes, sizeof bytes)) >= 0) {
      // The view covers a local buffer that the next round overwrites, so a listener that keeps
      // the data must copy it.
      const std::span<const std::uint8_t> data(bytes, static_cast<std::size_t>(n));
      SafeCall("data", [&] { (*onData)(device_->settings().address, subscribedCharacteristic_, data); });
    }
  }
}

// onError serves twice: for a failed start here, and afterwards through onError_ for RaiseError
// and lost links.
void VirtualCentral::Initialize(bool asCentral, bool asPeripheral, DoneCallback onSuccess, ErrorCallback onError) {
  Record(std::string("Initialize central=") + (asCentral ? "1" : "0") + " peripheral=" +
                  (asPeripheral ? "1" : "0"));
  onError_ = onError;
  if (!initializeAnswers) return;
  if (!initializeError.empty()) {
    // The text is copied now, so changing initializeError before the event runs does not alter
    // this answer.
    Schedule(0.02, [onError, e = initializeError] {
      if (onError) onError(e);
    });
    return;
  }
  Schedule(0.02, [onSuccess] {
    if (onSuccess) onSuccess();
  });
}

void VirtualCentral::RaiseError(const std::string& error) {
  // onError_ is looked up when the event runs, so a DeInitialize in between silences the error.
  // Raised from inside a pumped callback, it waits for the next Pump despite the zero delay.
  Schedule(0, [this, error] {
    if (onError_) onError_(error);
  });
}

// Disconnect() raises no dropped flag on the device, so this teardown is answered by onDone alone.
// Answers queued for writes and subscriptions carry no generation and still arrive.
void VirtualCentral::DeInitialize(DoneCallback onDone) {
  Record("DeInitialize");
  scanning_ = false;
  ++scanGeneration_;
  ++connectionGeneration_;
  if (device_->Connected()) device_->Disconnect();
  onData_.reset();
  onLinkLost_ = nullptr;
  onError_ = nullptr;
  Schedule(0.01, [onDone] {
    if (onDone) onDone();
  });
}

// The filter, the flags and the record type are only logged; they do not change what is reported.
// Reports are staggered by position: with a reportDelay of 0.5, three advertisers are first
// reported at 0.5, 1.0 and 1.5 seconds.
void VirtualCentral::ScanForPeripherals(const std::vector<std::string>& serviceFilter, FoundCallback onFound,
                                        FoundWithAdvertisementCallback onFoundWithAdvertisement, bool rssiOnly,
                                        bool clearPeripheralList, int recordType) {
  Record("ScanForPeripherals filter=" + std::to_string(serviceFilter.size()) +
                  " rssiOnly=" + (rssiOnly ? "1" : "0") + " clear=" + (clearPeripheralList ? "1" : "0") +
                  " record=" + std::to_string(recordType));
  scanning_ = true;
  ++scanGeneration_;
  scanned_ = device_->Advertisers();
  onFound_ = std::move(onFound);
  onFoundWithAdvertisement_ = std::move(onFoundWithAdvertisement);
  for (std::size_t i = 0; i < scanned_.size(); ++i)
    ScheduleReport(i, device_->settings().reportDelay * static_cast<double>(i + 1));
}

// Each report queues its own successor, so one chain per advertiser runs until the scan's
// generation changes.
void VirtualCentral::ScheduleReport(std::size_t index, double delay) {
  Schedule(delay, [this, index, generation = scanGeneration_] {
    // Must come before the indexing: a newer scan may have filled scanned_ with fewer entries.
    if (!scanning_ || generation != scanGeneration_) return;
    // A copy, because the callback may start a new scan that replaces scanned_.
    const VirtualAdvertiser a = scanned_[index];
    // Queued before the callback so that it carries this scan's generation. Queued afterwards, it
    // would pick up the generation of a scan the callback started and add a stray chain to it. It
    // also precedes the connected check, so the device shows up again once its link is gone.
    ScheduleReport(index, device_->settings().advertiseInterval);
    const bool isDevice = device_->IsDeviceAddress(a.address);
    if (isDevice && device_->Connected()) return;  // a connected device stops advertising
    // The device's advertisement carries manufacturer data, the decoys' none: the two
    // callbacks both get used, as on a phone.
    if (isDevice && onFoundWithAdvertisement_) {
      const std::vector<std::uint8_t> adv = device_->ManufacturerData();
      onFoundWithAdvertisement_(a.address, a.name, a.rssi, adv);
    } else if (onFound_) {
      onFound_(a.address, a.name);
    } else if (onFoundWithAdvertisement_) {
      // A caller that gave only this callback still hears of the decoys, with empty data.
      onFoundWithAdvertisement_(a.address, a.name, a.rssi, {});
    }
  });
}

void VirtualCentral::StopScan() {
  Record("StopScan");
  scanning_ = false;
  ++scanGeneration_;
}

// The device is connected at once and only the reports are delayed, each service followed by its
// characteristics. With a connectDelay of 1, a discoveryInterval of 0.1 and the default services,
// the connection is reported at 1.0, the first service at 1.1, its two characteristics at 1.2 and
// 1.3, and the second service at 1.4.
void VirtualCentral::ConnectToPeripheral(const std::string& address, AddressCallback onConnected,
                                         ServiceCallback onService, CharacteristicCallback onCharacteristic,
                                         AddressCallback onDisconnected) {
  Record("ConnectToPeripheral " + address);
  // Only the device answers; a connection to anyone else never completes.
  if (!device_->IsDeviceAddress(address) || !device_->Connect()) return;
  // Stored only after the device accepted, so a refused attempt leaves the handler and generation
  // of an existing link alone.
  onLinkLost_ = std::move(onDisconnected);
  const std::uint64_t generation = ++connectionGeneration_;
  const auto& s = device_->settings();
  double t = s.connectDelay;
  // Wraps a report so that it runs only while this connection is still the current one.
  auto when = [this, generation](auto fn) {
    return [this, generation, fn] {
      if (generation == connectionGeneration_) fn();
    };
  };
  Schedule(t, when([onConnected, address] {
             if (onConnected) onConnected(address);
           }));
  for (const VirtualService& service : device_->Services()) {
    t += s.discoveryInterval;
    Schedule(t, when([onService, address, id = service.uuid] {
               if (onService) onService(address, id);
             }));
    for (const VirtualCharacteristic& c : service.characteristics) {
      t += s.discoveryInterval;
      Schedule(t, when([onCharacteristic, address, sid = service.uuid, cid = c.uuid] {
                 if (onCharacteristic) onCharacteristic(address, sid, cid);
               }));
    }
  }
}

// A refusal by the device is silent: neither callback is ever called for it.
void VirtualCentral::SubscribeCharacteristicWithDeviceAddress(const std::string& address, const std::string& service,
                                                              const std::string& characteristic,
                                                              NotificationStateCallback onNotificationState,
                                                              DataCallback onData) {
  Record("SubscribeCharacteristicWithDeviceAddress " + address + " " + service + " " + characteristic);
  if (!device_->IsDeviceAddress(address) || !device_->Subscribe(service, characteristic)) return;
  subscribedCharacteristic_ = characteristic;
  // A new pointer for each subscription, which is how a running drain in Pump() notices that it
  // was replaced.
  onData_ = std::make_shared<DataCallback>(std::move(onData));
  if (onNotificationState)
    Schedule(0.01, [onNotificationState, address, characteristic] { onNotificationState(address, characteristic); });
}

// The command takes effect on the device during this call; only the confirmation is delayed. It
// comes whether or not a response was asked for, and a refused write gets none.
void VirtualCentral::WriteCharacteristic(const std::string& address, const std::string& service,
                                         const std::string& characteristic, std::span<const std::uint8_t> data,
                                         bool withResponse, WriteDoneCallback onWritten) {
  Record("WriteCharacteristic " + address + " " + service + " " + characteristic + " bytes=" +
                  std::to_string(data.size()) + " response=" + (withResponse ? "1" : "0"));
  if (!device_->IsDeviceAddress(address) || !device_->Write(service, characteristic, data)) return;
  if (onWritten) Schedule(0.01, [onWritten, characteristic] { onWritten(characteristic); });
}

// Confirms in every case, even for an unknown address or when nothing was connected. For the
// device itself the link-lost handler is cleared, so one disconnect is not reported through both
// callbacks.
void VirtualCentral::DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) {
  Record("DisconnectPeripheral " + address);
  if (device_->IsDeviceAddress(address)) {
    if (device_->Connected()) device_->Disconnect();
    ++connectionGeneration_;
    onData_.reset();
    onLinkLost_ = nullptr;
  }
  Schedule(device_->settings().disconnectDelay, [onDisconnected, address] {
    if (onDisconnected) onDisconnected(address);
  });
}

}  // namespace game
