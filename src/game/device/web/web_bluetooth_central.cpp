/*
 * Passes BLE requests to the page's script under one integer id and turns the records it queues
 * into callbacks. Requests keep their callbacks in members; Pump reads the queued records and
 * hands each to Dispatch, which picks the stored callback by the record's kind. Callbacks
 * therefore run inside Pump, not inside the request that supplied them. Write callbacks are
 * answered one by one in the order of the writes, while all waiting disconnects are answered
 * together.
 */
#include "game/device/web/web_bluetooth_central.h"

#include <emscripten.h>

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/text.h"

extern "C" {
int chomp_ble_available();
int chomp_ble_open();
void chomp_ble_close(int id);
void chomp_ble_initialize(int id);
void chomp_ble_expect(int id, const char* name, const char* services);
void chomp_ble_scan(int id);
void chomp_ble_poll_gesture(int id);
void chomp_ble_stop_scan(int id);
void chomp_ble_connect(int id, const char* address);
void chomp_ble_subscribe(int id, const char* service, const char* characteristic);
void chomp_ble_write(int id, const char* service, const char* characteristic, const std::uint8_t* data, int length);
void chomp_ble_disconnect(int id, const char* address);
int chomp_ble_next(int id, char* a, int aSize, char* b, int bSize, std::uint8_t* bytes, int bytesSize, int* bytesLength);
}

namespace game {
namespace {

// The record kinds of web_bluetooth.js.
enum Kind {
  kNone = 0,
  kReady = 1,
  kError = 2,
  kFound = 3,
  kConnected = 4,
  kService = 5,
  kCharacteristic = 6,
  kData = 7,
  kDisconnected = 8,
  kLost = 9,
  kWaiting = 10,
  kNote = 11,
  kWritten = 12,
};

// A callback that throws is the game's fault, not the browser's: logged, and delivery goes on.
template <typename F, typename... Args>
void SafeCall(const char* what, const F& f, Args&&... args) {
  if (!f) return;
  try {
    f(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    engine::Log(std::string("Web Bluetooth: the ") + what + " callback failed: " + e.what());
  }
}

}  // namespace

WebBluetoothCentral::WebBluetoothCentral() : id_(chomp_ble_open()) {}

WebBluetoothCentral::~WebBluetoothCentral() { chomp_ble_close(id_); }

bool WebBluetoothCentral::Available() { return chomp_ble_available() != 0; }

void WebBluetoothCentral::Initialize(bool, bool, DoneCallback onSuccess, ErrorCallback onError) {
  onReady_ = std::move(onSuccess);
  // Kept until the next Initialize, because kError and kLost both report through it long after
  // start-up.
  onError_ = std::move(onError);
  chomp_ble_initialize(id_);
}

void WebBluetoothCentral::DeInitialize(DoneCallback onDone) {
  if (!connectedAddress_.empty()) chomp_ble_disconnect(id_, connectedAddress_.c_str());
  chomp_ble_stop_scan(id_);
  onFound_ = nullptr;
  subscriptions_.clear();
  // Answered in the next Pump, as every callback is.
  onDeinitialized_.push_back(std::move(onDone));
}

void WebBluetoothCentral::ExpectPeripheral(const std::string& name, const std::vector<std::string>& services) {
  std::string list;
  for (const std::string& s : services) {
    if (!list.empty()) list += ',';
    list += s;
  }
  chomp_ble_expect(id_, name.c_str(), list.c_str());
}

void WebBluetoothCentral::ScanForPeripherals(const std::vector<std::string>&, FoundCallback onFound,
                                             FoundWithAdvertisementCallback, bool, bool, int) {
  onFound_ = std::move(onFound);
  chomp_ble_scan(id_);
}

void WebBluetoothCentral::StopScan() {
  onFound_ = nullptr;
  chomp_ble_stop_scan(id_);
}

void WebBluetoothCentral::ConnectToPeripheral(const std::string& address, AddressCallback onConnected,
                                              ServiceCallback onService, CharacteristicCallback onCharacteristic,
                                              AddressCallback onDisconnected) {
  onConnected_ = std::move(onConnected);
  onService_ = std::move(onService);
  onCharacteristic_ = std::move(onCharacteristic);
  onLost_ = std::move(onDisconnected);
  // Set before the browser answers, because service and characteristic records carry no address
  // and Dispatch fills it in from here. There is room for one connection: a second call replaces
  // the first one's callbacks and address.
  connectedAddress_ = address;
  chomp_ble_connect(id_, address.c_str());
}

void WebBluetoothCentral::SubscribeCharacteristicWithDeviceAddress(const std::string&, const std::string& service,
                                                                   const std::string& characteristic,
                                                                   NotificationStateCallback, DataCallback onData) {
  // Dispatch lowers the reported id before comparing, so the stored one must be lower case too.
  // The service is not part of the match, and a second subscription to the same characteristic is
  // added beside the first, so both are called.
  subscriptions_.push_back({engine::ToLowerAscii(characteristic), std::move(onData)});
  chomp_ble_subscribe(id_, service.c_str(), characteristic.c_str());
}

void WebBluetoothCentral::WriteCharacteristic(const std::string&, const std::string& service,
                                              const std::string& characteristic, std::span<const std::uint8_t> data,
                                              bool, WriteDoneCallback onWritten) {
  chomp_ble_write(id_, service.c_str(), characteristic.c_str(), data.data(), static_cast<int>(data.size()));
  // Queued even when empty: each kWritten record takes the front entry, so a missing one would
  // shift later answers to the wrong write.
  onWritten_.push_back(std::move(onWritten));
}

void WebBluetoothCentral::DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) {
  onDisconnected_.push_back(std::move(onDisconnected));
  subscriptions_.clear();
  chomp_ble_disconnect(id_, address.c_str());
  connectedAddress_.clear();
}

void WebBluetoothCentral::Pump() {
  // The list is moved out first, so a callback that calls DeInitialize again adds to a fresh list,
  // answered in the next Pump, and does not disturb this loop.
  for (auto pending = std::move(onDeinitialized_); DoneCallback & done : pending) SafeCall("deinitialise", done);
  chomp_ble_poll_gesture(id_);
  char a[kMaxText];
  char b[kMaxText];
  std::uint8_t bytes[kMaxBytes];
  for (int n = 0; n < kRecordsPerFrame; ++n) {
    int bytesLength = 0;
    const int kind = chomp_ble_next(id_, a, sizeof a, b, sizeof b, bytes, sizeof bytes, &bytesLength);
    if (kind == kNone) break;
    // The browser's side is trusted with nothing: a length outside the buffer is refused whole.
    const bool fits = bytesLength >= 0 && bytesLength <= kMaxBytes;
    // A refused length reaches Dispatch as it was reported, beside an empty span: 600 gives no
    // bytes and the number 600 for the log. The span points into this function's buffer, which is
    // reused for the next record, so a data callback must copy whatever it keeps.
    Dispatch(kind, a, b, std::span<const std::uint8_t>(bytes, fits ? static_cast<std::size_t>(bytesLength) : 0),
             bytesLength);
  }
}

void WebBluetoothCentral::Dispatch(int kind, const std::string& a, const std::string& b,
                                   std::span<const std::uint8_t> bytes, int bytesLength) {
  switch (kind) {
    case kReady:
      SafeCall("initialise", onReady_);
      break;
    case kError:
      SafeCall("error", onError_, a);
      break;
    case kFound:
      // Called through a copy, because the callback may call StopScan, which clears onFound_ while
      // it is still running.
      if (onFound_) SafeCall("found", FoundCallback(onFound_), a, b);
      break;
    case kConnected:
      SafeCall("connected", onConnected_, a);
      break;
    case kService:
      SafeCall("service", onService_, connectedAddress_, a);
      break;
    case kCharacteristic:
      SafeCall("characteristic", onCharacteristic_, connectedAddress_, a, b);
      break;
    case kData: {
      if (bytesLength < 0 || bytesLength > kMaxBytes) {
        // Only the first refusal is logged, so a stream of bad notifications cannot fill the log.
        if (refusedBytes_++ == 0)
          engine::Log("Web Bluetooth: refused a notification of " + std::to_string(bytesLength) + " bytes (at most " +
                      std::to_string(kMaxBytes) + ")");
        break;
      }
      const std::string characteristic = engine::ToLowerAscii(a);
      // Runs over a copy, since a callback may subscribe or disconnect and so change the list.
      for (const Subscription& s : std::vector<Subscription>(subscriptions_))
        if (s.characteristic == characteristic) SafeCall("data", s.onData, connectedAddress_, a, bytes);
      break;
    }
    case kDisconnected:
      // One record answers every disconnect waiting; one asked for by a callback goes into the
      // emptied list for a later record.
      for (auto pending = std::move(onDisconnected_); AddressCallback & done : pending)
        SafeCall("disconnect", done, a);
      break;
    case kLost:
      engine::Log("Web Bluetooth: the device disconnected");
      // State is cleared before any callback runs, so one that reconnects at once keeps its new
      // address and subscriptions.
      subscriptions_.clear();
      connectedAddress_.clear();
      for (auto pending = std::move(onDisconnected_); AddressCallback & done : pending)
        SafeCall("disconnect", done, a);
      SafeCall("disconnect", onLost_, a);
      SafeCall("error", onError_, std::string("The device disconnected"));
      break;
    case kWaiting:
      engine::Log("Web Bluetooth: waiting for a click to show the device chooser");
      break;
    case kNote:
      engine::Log("Web Bluetooth: " + a);
      break;
    case kWritten: {
      // One record per write, in the order of the writes.
      if (!b.empty()) engine::Log("Web Bluetooth: " + b);
      if (onWritten_.empty()) break;
      // Taken off the queue before the call, so that a callback that writes again queues behind
      // the others. A message in the record goes to the log only; the callback runs either way.
      WriteDoneCallback done = std::move(onWritten_.front());
      onWritten_.erase(onWritten_.begin());
      SafeCall("write", done, a);
      break;
    }
    default:
      engine::Log("Web Bluetooth: unknown report " + std::to_string(kind));
      break;
  }
}

}  // namespace game
