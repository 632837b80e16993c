/*
 * Drives BlueZ over the system D-Bus without blocking on its replies: requests go out as
 * asynchronous calls, and Pump, which has to be called repeatedly, dispatches replies and signals
 * and runs queued callbacks. Initialize opens the bus, loads BlueZ's objects and picks an adapter;
 * scanning, connecting and subscribing build on that, while signals keep objects_ current. A
 * connection moves from WaitingForScanStop through Connecting and Resolving to Connected, and
 * discovery has a state of its own that can hold a connect back. DeInitialize sends the last
 * requests; the next Pump, or an Initialize before it, closes the bus.
 */
#include "game/device/bluez/bluez_central.h"

#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/core/guarded_call.h"
#include "engine/core/log.h"

namespace game {
namespace {

using bluez::kAdapterInterface;
using bluez::kDeviceInterface;
using bluez::kGattCharacteristicInterface;
using bluez::kGattServiceInterface;
using bluez::kObjectManagerInterface;
using bluez::kPropertiesInterface;

// Zero or less gives 0, which sd-bus takes as its default timeout; 2.5 seconds becomes 2500000.
std::uint64_t Microseconds(double seconds) { return seconds > 0 ? static_cast<std::uint64_t>(seconds * 1e6) : 0; }

// "hci0" of "/org/bluez/hci0".
std::string LastSegment(const std::string& path) {
  // A path without a slash comes back whole.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the first line without its newline, so a file holding 1 and a line break compares equal to
// "1". A file that cannot be opened gives an empty string, which matches none of the values
// AdapterBlocked looks for.
std::string ReadSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

void LogLine(const std::string& line) { engine::Log(line); }

// The bus answers with these names when nobody owns org.bluez. RefreshObjects uses that to say
// bluetoothd is not running instead of reporting a failed query.
bool IsServiceMissing(const sdbus::Error& error) {
  return error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

}  // namespace

// Runs a user callback: an empty one is skipped, and a failure inside one is logged under the name
// in what. In a reply handler this also keeps a failing user callback from being mistaken by Call
// for an unreadable reply.
template <typename F, typename... Args>
void BluezCentral::Safe(const char* what, const F& callback, Args&&... args) {
  if (!callback) return;
  engine::GuardedCall([&] { callback(std::forward<Args>(args)...); }, [what](const char* error) {
    engine::Log(std::string("BlueZ: the ") + what + " callback failed: " + error);
  });
}

BluezCentral::BluezCentral() : BluezCentral(Options{}) {}

// Without a clock the time stays at 0, so a positive servicesResolvedTimeout sets a deadline that
// CheckDeadlines never reaches.
BluezCentral::BluezCentral(Options options) : options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return 0.0; };
}

// When closing_ is set, DeInitialize has already sent the disconnects and emptied connections_.
// The calls here carry no reply handler, since nothing is dispatched after them.
BluezCentral::~BluezCentral() {
  // A connection left behind keeps the device from advertising, so the next run would not
  // find it. Closing the bus flushes these.
  if (bus_ && !closing_)
    for (const auto& [path, c] : connections_)
      if (c.phase != Phase::WaitingForScanStop) Call(path, kDeviceInterface, "Disconnect", nullptr, nullptr);
  // Proxies cancel their pending calls; matches and proxies must go before the bus.
  proxies_.clear();
  matches_.clear();
  bus_.reset();
}

// Queues a call for the next Pump. Early failures are reported this way, so that the callback does
// not run before the method that failed has returned to its caller.
void BluezCentral::Defer(std::function<void()> call) { deferred_.push_back(std::move(call)); }

// Does nothing when a bus is already open. On failure it fills error and drops the half-made
// connection together with its matches, so a later Initialize starts from nothing.
bool BluezCentral::EnsureBus(std::string& error) {
  if (bus_) return true;
  try {
    bus_ = options_.connect ? options_.connect() : sdbus::createSystemBusConnection();
    // Match rules are installed synchronously by sd-bus: this is the one place that waits
    // for the bus, and it runs once.
    auto add = [this](const std::string& rule, void (BluezCentral::*handler)(sdbus::Message&)) {
      // A signal whose contents do not have the expected types throws while it is being read; it
      // is noted in malformed_ and dropped, and the other signals go on.
      matches_.push_back(bus_->addMatch(rule, [this, handler](sdbus::Message& message) {
        engine::GuardedCall([&] { (this->*handler)(message); }, [this](const char* error) {
          malformed_.Add(options_.now(), std::string("BlueZ: ignored a malformed signal: ") + error, LogLine);
        });
      }));
    };
    // The bus applies these rules itself, so only signals of org.bluez, and changes of who owns
    // that name, are sent to this connection because of them.
    add("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.ObjectManager',member='InterfacesAdded'",
        &BluezCentral::OnInterfacesAdded);
    add("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.ObjectManager',member='InterfacesRemoved'",
        &BluezCentral::OnInterfacesRemoved);
    add("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
        "path_namespace='/org/bluez'",
        &BluezCentral::OnPropertiesChanged);
    add("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
        "arg0='org.bluez'",
        &BluezCentral::OnNameOwnerChanged);
    return true;
  } catch (const sdbus::Error& e) {
    error = "Cannot reach the system bus: " + e.getMessage();
    matches_.clear();
    bus_.reset();
    return false;
  }
}

sdbus::IProxy& BluezCentral::ProxyFor(const std::string& path) {
  // If createProxy throws, an empty slot stays in the map, and the null test fills it on the next
  // try.
  auto& proxy = proxies_[path];
  // A proxy on a connection we own starts no thread of its own.
  if (!proxy) proxy = sdbus::createProxy(*bus_, bluez::kService, path);
  return *proxy;
}

// Sends one asynchronous method call. onReply gets a null error on success; when error is set, the
// reply must not be read. Pass nullptr when the answer does not matter. arguments runs before Call
// returns, so it may refer to the caller's locals.
void BluezCentral::Call(const std::string& path, const char* interface, const char* method,
                        const std::function<void(sdbus::Message&)>& arguments,
                        std::function<void(sdbus::MethodReply&, const sdbus::Error*)> onReply, double timeout) {
  // DeInitialize raises generation_. A reply to a call made before that carries the old number,
  // say 3 against 4, and is dropped, so it cannot touch state that has since been cleared or
  // rebuilt.
  const std::uint64_t generation = generation_;
  auto handler = [this, generation, onReply = std::move(onReply)](sdbus::MethodReply& reply,
                                                                  const sdbus::Error* error) {
    if (generation != generation_ || !onReply) return;
    std::string problem;
    // onReply can run twice for one call: a first run that throws while reading the reply, then a
    // second with the unreadable error. A handler should therefore read its reply before it
    // changes any state, as RefreshObjects does.
    if (engine::GuardedCall([&] { onReply(reply, error); }, [&](const char* p) { problem = p; })) return;
    malformed_.Add(options_.now(), "BlueZ: ignored a malformed reply: " + problem, LogLine);
    // A reply that cannot be read is an error reply to its caller: whoever waits on it
    // hears the error, instead of nothing at all.
    if (error) return;
    const sdbus::Error unreadable("org.chomp.Error.MalformedReply", "unreadable reply from bluetoothd (" + problem + ")");
    sdbus::MethodReply none;
    engine::GuardedCall([&] { onReply(none, &unreadable); }, [&](const char* p) {
      malformed_.Add(options_.now(), std::string("BlueZ: ignored a malformed reply: ") + p, LogLine);
    });
  };
  try {
    if (!bus_) throw sdbus::Error("org.chomp.Error.NoBus", "not connected to the system bus");
    auto& proxy = ProxyFor(path);
    auto call = proxy.createMethodCall(interface, method);
    if (arguments) arguments(call);
    proxy.callMethod(call, std::move(handler), Microseconds(timeout));
  } catch (const sdbus::Error& e) {
    // With no bus, or when the proxy or the message cannot be made, the error reply is queued for
    // Pump. DiscoveryIdle loops over connections_ while it makes calls, and a handler running
    // right here could erase the entry under it.
    Defer([handler, error = e] {
      sdbus::MethodReply none;
      handler(none, &error);
    });
  }
}

// Works in a fixed order: queued calls, a pending close, bus messages, deadlines. Deadlines come
// last so that a ServicesResolved signal handled in this round still beats its time limit.
void BluezCentral::Pump() {
  // The queue is taken out first, so a call queued by one of these waits for the next Pump and a
  // callback that keeps queuing cannot hold this loop forever.
  auto due = std::move(deferred_);
  deferred_.clear();
  for (auto& call : due) call();

  if (closing_) {
    closing_ = false;
    proxies_.clear();
    matches_.clear();
    bus_.reset();  // flushes what DeInitialize sent
    objects_.Clear();
    // closing_ is cleared, the bus dropped and onClosed_ emptied before the callback runs, so it
    // may call Initialize at once and get a new bus.
    auto onDone = std::move(onClosed_);
    onClosed_ = nullptr;
    Safe("deinitialise", onDone);
    return;
  }

  int handled = 0;
  if (bus_) {
    try {
      // The loop ends when the bus has nothing pending or when messages_ grants no more; what is
      // left waits for the next Pump.
      messages_.Begin();
      while (messages_.Take() && bus_->processPendingRequest()) ++handled;
    } catch (const sdbus::Error& e) {
      engine::Log("BlueZ: lost the system bus: " + e.getMessage());
      proxies_.clear();
      matches_.clear();
      bus_.reset();
      objects_.Clear();
      // A copy, because ConnectionLost erases from connections_.
      auto lost = connections_;
      for (auto& [path, c] : lost) ConnectionLost(path);
      discovery_ = Discovery::Idle;
      if (initialized_) {
        initialized_ = false;
        Fail("Lost the connection to the system bus");
      }
    }
  }
  lastPumpMessages_ = handled;
  malformed_.Flush(options_.now(), LogLine);
  CheckDeadlines();
}

// Reports through the onError given to the latest Initialize, whichever operation failed. That
// makes it the one channel for errors that come without a request, such as a lost link.
void BluezCentral::Fail(const std::string& error) {
  status_ = error;
  engine::Log("BlueZ: " + error);
  Safe("error", onError_, error);
}

// ---------------------------------------------------------------------------------------------
// Initialise

void BluezCentral::Initialize(bool asCentral, bool /*asPeripheral*/, DoneCallback onSuccess, ErrorCallback onError) {
  if (closing_) {
    // A DeInitialize not yet finished: finish it now, its callback still comes from Pump.
    closing_ = false;
    proxies_.clear();
    matches_.clear();
    bus_.reset();
    objects_.Clear();
    // The old callback travels inside the queued call, which leaves onClosed_ free for the next
    // DeInitialize.
    Defer([this, onDone = std::move(onClosed_)] { Safe("deinitialise", onDone); });
    onClosed_ = nullptr;
  }
  onError_ = onError;
  if (!asCentral) {
    Defer([this, onError] {
      status_ = "BlueZ can only act as a central";
      Safe("error", onError, status_);
    });
    return;
  }
  status_ = "Looking for a Bluetooth adapter";
  std::string error;
  if (!EnsureBus(error)) {
    Defer([this, onError, error] {
      status_ = error;
      engine::Log("BlueZ: " + error);
      Safe("error", onError, error);
    });
    return;
  }
  // EnsureBus has installed the match rules before this asks for the objects, so a change made
  // while the answer is on its way still arrives as a signal.
  RefreshObjects(std::move(onSuccess), std::move(onError));
}

// Loads BlueZ's object tree and picks the adapter. onSuccess needs a powered adapter; a missing
// service, an unreadable reply and an absent or switched-off adapter end in onError, with the same
// text left in status_.
void BluezCentral::RefreshObjects(DoneCallback onSuccess, ErrorCallback onError) {
  Call(
      "/", kObjectManagerInterface, "GetManagedObjects", nullptr,
      [this, onSuccess, onError](sdbus::MethodReply& reply, const sdbus::Error* error) {
        std::string problem;
        if (error) {
          problem = IsServiceMissing(*error) ? "The Bluetooth service is not running (bluetoothd)"
                                             : "Cannot ask BlueZ for adapters: " + error->getMessage();
        } else {
          std::map<sdbus::ObjectPath, std::map<std::string, bluez::PropertyMap>> managed;
          reply >> managed;
          std::map<std::string, bluez::InterfaceMap> byPath;
          for (auto& [path, interfaces] : managed) byPath.emplace(path, std::move(interfaces));
          objects_.Reset(byPath);
          problem = CheckAdapter();
        }
        if (!problem.empty()) {
          initialized_ = false;
          status_ = problem;
          engine::Log("BlueZ: " + problem);
          Safe("error", onError, problem);
          return;
        }
        initialized_ = true;
        status_ = "Bluetooth ready";
        engine::Log("BlueZ: using adapter " + LastSegment(adapterPath_));
        Safe("initialise", onSuccess);
      },
      options_.initializeTimeout);
}

// Returns an empty string when an adapter can be used, otherwise the reason why not. The first
// powered adapter wins: with hci0 off and hci1 on, adapterPath_ becomes that of hci1. With none
// powered it points at the first one, whose name goes into the message.
std::string BluezCentral::CheckAdapter() {
  const auto adapters = objects_.Adapters();
  if (adapters.empty()) return "No Bluetooth adapter found";
  for (const auto& path : adapters) {
    if (objects_.Find(path)->adapter->powered) {
      adapterPath_ = path;
      return {};
    }
  }
  adapterPath_ = adapters.front();
  const std::string name = LastSegment(adapterPath_);
  if (AdapterBlocked(adapterPath_)) return "Bluetooth is blocked (adapter " + name + "; airplane mode or rfkill)";
  return "Bluetooth is switched off (adapter " + name + ")";
}

// Tells a blocked radio from one that is merely switched off, as both read powered as false. A
// PowerState that is present decides alone: "off" returns false without a look at the kernel's
// switches.
bool BluezCentral::AdapterBlocked(const std::string& path) const {
  const auto* object = objects_.Find(path);
  if (object && object->adapter && !object->adapter->powerState.empty())
    return object->adapter->powerState == "off-blocked";
  // bluetoothd without PowerState: ask the kernel's radio switches.
  std::error_code ec;
  // Because ec is passed, a missing rfkill directory gives an empty loop and the answer false.
  // Either switch reading 1, soft or hard, is enough.
  for (const auto& entry : std::filesystem::directory_iterator(options_.rfkillRoot, ec)) {
    if (ReadSmallFile(entry.path() / "type") != "bluetooth") continue;
    if (ReadSmallFile(entry.path() / "soft") == "1" || ReadSmallFile(entry.path() / "hard") == "1") return true;
  }
  return false;
}

// Sends the farewell calls and clears the state at once, but leaves bus_ open, since this may run
// inside a callback from that bus's own dispatch. Connections dropped here do not get their
// onDisconnected; the caller hears only onDone.
void BluezCentral::DeInitialize(DoneCallback onDone) {
  if (bus_) {
    // Starting is stopped as well: its StartDiscovery has already been sent, and the reply that
    // would otherwise stop it is about to be ignored.
    if (discovery_ == Discovery::Active || discovery_ == Discovery::Starting)
      Call(adapterPath_, kAdapterInterface, "StopDiscovery", nullptr, nullptr);
    for (const auto& [path, s] : subscriptions_) Call(path, kGattCharacteristicInterface, "StopNotify", nullptr, nullptr);
    // A connection left behind keeps the device from advertising for the next run.
    for (const auto& [path, c] : connections_)
      if (c.phase != Phase::WaitingForScanStop) Call(path, kDeviceInterface, "Disconnect", nullptr, nullptr);
  }
  ++generation_;
  scanning_ = false;
  onFound_ = nullptr;
  onFoundWithAdvertisement_ = nullptr;
  discovery_ = Discovery::Idle;
  connections_.clear();
  subscriptions_.clear();
  initialized_ = false;
  onError_ = nullptr;
  status_ = "Bluetooth released";
  closing_ = true;
  onClosed_ = std::move(onDone);
}

// ---------------------------------------------------------------------------------------------
// Scanning

void BluezCentral::ScanForPeripherals(const std::vector<std::string>& serviceFilter, FoundCallback onFound,
                                      FoundWithAdvertisementCallback onFoundWithAdvertisement, bool /*rssiOnly*/,
                                      bool /*clearPeripheralList*/, int /*recordType*/) {
  // status_ holds the last known reason, for example "No Bluetooth adapter found", and becomes the
  // tail of the message.
  if (!initialized_) {
    Defer([this] { Fail("Cannot search for devices: " + (status_.empty() ? "Bluetooth is not ready" : status_)); });
    return;
  }
  scanning_ = true;
  onFound_ = std::move(onFound);
  onFoundWithAdvertisement_ = std::move(onFoundWithAdvertisement);
  serviceFilter_ = serviceFilter;
  status_ = "Searching for devices";
  // In Stopping, DiscoveryIdle will see scanning_ and start again by itself; in Starting or
  // Active, discovery carries on and reports to the new callbacks.
  if (discovery_ == Discovery::Idle) StartDiscovery();
  // Devices bluetoothd already knows raise no InterfacesAdded: report those being heard now,
  // and those still connected (a connected peripheral does not advertise).
  Defer([this] {
    for (const auto& path : objects_.DevicesOf(adapterPath_)) {
      // A callback may have stopped the scan partway through the list.
      if (!scanning_) return;
      const auto* object = objects_.Find(path);
      if (object && (object->device->rssi || object->device->connected)) ReportDevice(path);
    }
  });
}

// Sends the filter and the start back to back. D-Bus keeps the order of one sender's messages, so
// the filter's reply need not be awaited; if the filter is refused, the start goes ahead all the
// same.
void BluezCentral::StartDiscovery() {
  discovery_ = Discovery::Starting;
  const auto filter = serviceFilter_;
  Call(
      adapterPath_, kAdapterInterface, "SetDiscoveryFilter",
      [filter](sdbus::Message& m) {
        // Transport "le" leaves classic Bluetooth out. An empty list adds no UUIDs entry, so
        // devices are found whatever services they advertise.
        std::map<std::string, sdbus::Variant> options{{"Transport", sdbus::Variant(std::string("le"))}};
        if (!filter.empty()) options.emplace("UUIDs", sdbus::Variant(filter));
        m << options;
      },
      [](sdbus::MethodReply&, const sdbus::Error* error) {
        if (error) engine::Log("BlueZ: discovery filter refused: " + error->getMessage());
      });
  Call(adapterPath_, kAdapterInterface, "StartDiscovery", nullptr,
       [this](sdbus::MethodReply&, const sdbus::Error* error) {
         // InProgress means a discovery is already under way, which serves as well as a fresh
         // start.
         if (error && error->getName() != "org.bluez.Error.InProgress") {
           discovery_ = Discovery::Idle;
           if (scanning_) {
             // Cleared before DiscoveryIdle runs, which would otherwise take the scan as still
             // wanted and start again straight after the error.
             scanning_ = false;
             Fail("Cannot search for devices: " + error->getMessage());
           }
           DiscoveryIdle();
           return;
         }
         discovery_ = Discovery::Active;
         if (!scanning_) StopScan();
       });
}

// Ends the reports at once, while discovery itself winds down later. Connections may be waiting
// for that, so DiscoveryIdle follows the reply even when it is an error.
void BluezCentral::StopScan() {
  scanning_ = false;
  onFound_ = nullptr;
  onFoundWithAdvertisement_ = nullptr;
  if (discovery_ != Discovery::Active) return;  // Starting: its reply stops it
  discovery_ = Discovery::Stopping;
  Call(adapterPath_, kAdapterInterface, "StopDiscovery", nullptr,
       [this](sdbus::MethodReply&, const sdbus::Error*) { DiscoveryIdle(); });
}

void BluezCentral::DiscoveryIdle() {
  discovery_ = Discovery::Idle;
  // A scan asked for while discovery was stopping goes first; connections that wait stay queued
  // until discovery is next idle.
  if (scanning_) {
    StartDiscovery();
    return;
  }
  // BlueZ connects reliably only once discovery has stopped.
  for (auto& [path, c] : connections_)
    if (c.phase == Phase::WaitingForScanStop) SendConnect(c);
}

// Tells the scan's owner of one device, if it belongs to the adapter in use. Just one callback
// runs: the form with the advertisement wins when both are set. A device without a signal
// strength, as a connected one may be, is given 0.
void BluezCentral::ReportDevice(const std::string& path) {
  if (!scanning_) return;
  const auto* object = objects_.Find(path);
  if (!object || !object->device || object->device->adapter != adapterPath_) return;
  const auto& d = *object->device;
  // Copies: the callback may stop the scan, which drops the callbacks.
  const std::string address = d.address;
  const std::string name = d.name;
  if (onFoundWithAdvertisement_) {
    const auto found = onFoundWithAdvertisement_;
    const std::vector<std::uint8_t> advertisement = d.manufacturerData;
    Safe("device found", found, address, name, d.rssi.value_or(0), std::span<const std::uint8_t>(advertisement));
  } else if (onFound_) {
    const auto found = onFound_;
    Safe("device found", found, address, name);
  }
}

// ---------------------------------------------------------------------------------------------
// Connecting

void BluezCentral::ConnectToPeripheral(const std::string& address, AddressCallback onConnected,
                                       ServiceCallback onService, CharacteristicCallback onCharacteristic,
                                       AddressCallback onDisconnected) {
  // Until Initialize has succeeded the path stays empty, which ends in the same error as an
  // address BlueZ does not know.
  const std::string path = initialized_ ? objects_.DeviceByAddress(adapterPath_, address) : std::string();
  if (path.empty()) {
    Defer([this, address] { Fail("Cannot connect to " + address + ": the device is not known"); });
    return;
  }
  // A second request for the same device keeps the entry and replaces its callbacks. On a finished
  // connection the reports are replayed to them; on one still connecting or resolving, the running
  // attempt reports to them when it is done.
  auto [it, fresh] = connections_.try_emplace(path);
  Connection& c = it->second;
  c.address = address;
  c.path = path;
  c.onConnected = std::move(onConnected);
  c.onService = std::move(onService);
  c.onCharacteristic = std::move(onCharacteristic);
  c.onDisconnected = std::move(onDisconnected);
  if (!fresh && c.phase == Phase::Connected) {
    // Looked up again by path, because the link may be gone by the time Pump runs this.
    Defer([this, path] {
      if (auto found = connections_.find(path); found != connections_.end()) ReportConnected(found->second);
    });
    return;
  }
  if (!fresh && c.phase != Phase::WaitingForScanStop) return;  // already on its way
  c.phase = Phase::WaitingForScanStop;
  // Held back only while discovery is on its way to a stop, since DiscoveryIdle will then send the
  // connect. In the other states it goes out now.
  if (discovery_ == Discovery::Stopping || (discovery_ == Discovery::Starting && !scanning_)) return;
  SendConnect(c);
}

void BluezCentral::SendConnect(Connection& c) {
  c.phase = Phase::Connecting;
  status_ = "Connecting to " + c.address;
  const std::string path = c.path;
  Call(
      path, kDeviceInterface, "Connect", nullptr,
      [this, path](sdbus::MethodReply&, const sdbus::Error* error) {
        // Found again by path: OnNameOwnerChanged may have cleared connections_ since the call was
        // made, and a captured reference would dangle.
        auto it = connections_.find(path);
        if (it == connections_.end()) return;
        Connection& c = it->second;
        if (error && error->getName() != "org.bluez.Error.AlreadyConnected") {
          // What the reports need is taken out before the entry is erased. A failed attempt that
          // the user had already cancelled counts as a finished disconnect; otherwise it is an
          // error.
          auto waiters = std::move(c.disconnectWaiters);
          const bool asked = c.disconnectRequested;
          const std::string address = c.address;
          connections_.erase(it);
          if (asked) {
            for (const auto& w : waiters) Safe("disconnected", w, address);
          } else {
            Fail("Cannot connect to " + address + ": " + error->getMessage());
          }
          return;
        }
        if (c.disconnectRequested) {
          Call(path, kDeviceInterface, "Disconnect", nullptr, nullptr);
          return;
        }
        // The link is up, but its services can be listed only once ServicesResolved is true. If
        // that signal came while the phase was still Connecting, DeviceChanged passed over it, so
        // the stored value is tested here. Otherwise DeviceChanged completes the connection later,
        // or CheckDeadlines gives it up.
        c.phase = Phase::Resolving;
        c.deadline = options_.now() + options_.servicesResolvedTimeout;
        const auto* object = objects_.Find(path);
        if (object && object->device && object->device->servicesResolved) ReportConnected(c);
      },
      options_.connectTimeout);
}

// Announces the link first, then each service followed by its characteristics, so a receiver knows
// a service before its parts. The phase turns Connected before the callbacks, which keeps
// DeviceChanged from reporting the same link again. Objects are looked up at each step, and one
// that has vanished meanwhile is skipped.
void BluezCentral::ReportConnected(Connection& c) {
  c.phase = Phase::Connected;
  status_ = "Connected to " + c.address;
  // Copies: the callbacks may call back into the central.
  const std::string address = c.address;
  const std::string path = c.path;
  const auto onConnected = c.onConnected;
  const auto onService = c.onService;
  const auto onCharacteristic = c.onCharacteristic;
  Safe("connected", onConnected, address);
  for (const auto& servicePath : objects_.ServicesOf(path)) {
    const auto* service = objects_.Find(servicePath);
    if (!service) continue;
    const std::string serviceUuid = service->service->uuid;
    Safe("service", onService, address, serviceUuid);
    for (const auto& charPath : objects_.CharacteristicsOf(servicePath)) {
      const auto* characteristic = objects_.Find(charPath);
      if (!characteristic) continue;
      const std::string charUuid = characteristic->characteristic->uuid;
      Safe("characteristic", onCharacteristic, address, serviceUuid, charUuid);
    }
  }
}

// Ends a link, whoever told of it: a signal, the reply to Disconnect or the loss of the bus.
// Several of these may arrive for one link; the first takes the entry out, and later ones find
// none and report nothing.
void BluezCentral::ConnectionLost(const std::string& path) {
  for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
    // The added slash limits this to objects below the device: for a path ending in dev_1,
    // dev_1/service0 matches and dev_12/service0 does not.
    if (it->first.rfind(path + "/", 0) == 0)
      it = subscriptions_.erase(it);
    else
      ++it;
  }
  auto it = connections_.find(path);
  if (it == connections_.end() || it->second.phase == Phase::WaitingForScanStop ||
      it->second.phase == Phase::Connecting)
    return;  // no link yet: the Connect reply tells how the attempt ended
  // Moved out and erased before the callbacks, so that one of them can connect to the same device
  // again and get a fresh entry.
  Connection c = std::move(it->second);
  connections_.erase(it);
  Safe("disconnected", c.onDisconnected, c.address);
  for (const auto& w : c.disconnectWaiters) Safe("disconnected", w, c.address);
  if (c.disconnectRequested) {
    status_ = "Disconnected from " + c.address;
    engine::Log("BlueZ: " + status_);
    return;
  }
  // Nobody asked for it: the device went out of range, was switched off or dropped the link.
  // The link hears of it only through the error callback.
  const auto* object = objects_.Find(path);
  const std::string name = object && object->device && !object->device->name.empty() ? object->device->name : c.address;
  Fail("Lost the link to " + name);
}

// Gives up on links whose services did not resolve: connected at 10 with a timeout of 15, the
// limit is 25, and 25 itself is already late. Other phases are not checked here; the Connect call
// carries its own timeout.
void BluezCentral::CheckDeadlines() {
  if (connections_.empty()) return;
  const double now = options_.now();
  // Paths are collected first, because the second loop erases entries and runs callbacks.
  std::vector<std::string> late;
  for (const auto& [path, c] : connections_)
    if (c.phase == Phase::Resolving && now >= c.deadline) late.push_back(path);
  for (const auto& path : late) {
    const std::string address = connections_[path].address;
    // Erased before the Disconnect goes out, so the signal that follows finds no entry and the
    // link is not reported as lost on top of the time-out.
    connections_.erase(path);
    Call(path, kDeviceInterface, "Disconnect", nullptr, nullptr);
    Fail("Connected to " + address + ", but its services were not resolved in time");
  }
}

// Calls back on the next Pump even when the device is unknown or not linked, so a caller waiting
// for the end is not left hanging.
void BluezCentral::DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) {
  const std::string path = bus_ ? objects_.DeviceByAddress(adapterPath_, address) : std::string();
  auto it = connections_.find(path);
  const auto* object = path.empty() ? nullptr : objects_.Find(path);
  const bool linked = object && object->device && object->device->connected;
  if (it == connections_.end()) {
    if (!linked) {
      Defer([this, address, onDisconnected] { Safe("disconnected", onDisconnected, address); });
      return;
    }
    // Connected, but not by this run (left over, or by another program): take it down all the same.
    Connection& c = connections_[path];
    c.address = address;
    c.path = path;
    // ConnectionLost passes over entries that are waiting or connecting, so with either of those
    // phases the waiters would not hear of the end.
    c.phase = Phase::Connected;
    it = connections_.find(path);
  }
  Connection& c = it->second;
  // No Connect has been sent yet, so dropping the entry is the whole disconnect.
  if (c.phase == Phase::WaitingForScanStop) {
    connections_.erase(it);
    Defer([this, address, onDisconnected] { Safe("disconnected", onDisconnected, address); });
    return;
  }
  // Marks the end as wanted, so that ConnectionLost and the error branch in SendConnect do not
  // report it as a failure. Callers who ask more than once are all kept in the list of waiters.
  c.disconnectRequested = true;
  if (onDisconnected) c.disconnectWaiters.push_back(std::move(onDisconnected));
  Call(path, kDeviceInterface, "Disconnect", nullptr, [this, path](sdbus::MethodReply&, const sdbus::Error* error) {
    const auto* o = objects_.Find(path);
    if (error) engine::Log("BlueZ: disconnect: " + error->getMessage());
    // bluetoothd sends Connected false before its reply; if it did not (or the device was
    // already gone), the reply ends the wait.
    if (!o || !o->device || !o->device->connected) ConnectionLost(path);
  });
}

// ---------------------------------------------------------------------------------------------
// Notifications and writes

void BluezCentral::SubscribeCharacteristicWithDeviceAddress(const std::string& address, const std::string& service,
                                                            const std::string& characteristic,
                                                            NotificationStateCallback onNotificationState,
                                                            DataCallback onData) {
  const std::string device = bus_ ? objects_.DeviceByAddress(adapterPath_, address) : std::string();
  const std::string path = device.empty() ? std::string() : objects_.FindCharacteristic(device, service, characteristic);
  if (path.empty()) {
    Defer([this, address, characteristic] {
      Fail("Cannot subscribe to " + characteristic + ": not found on " + address);
    });
    return;
  }
  // Stored before StartNotify is sent, so that the first notification already finds its receiver.
  // Subscribing again to the same characteristic replaces the earlier receiver.
  subscriptions_[path] = std::make_shared<const Subscription>(Subscription{address, characteristic, std::move(onData)});
  Call(path, kGattCharacteristicInterface, "StartNotify", nullptr,
       [this, address, characteristic, onNotificationState](sdbus::MethodReply&, const sdbus::Error* error) {
         // InProgress is taken as success, since a start is already under way.
         if (error && error->getName() != "org.bluez.Error.InProgress") {
           Fail("Cannot subscribe to " + characteristic + ": " + error->getMessage());
           return;
         }
         Safe("notification state", onNotificationState, address, characteristic);
       });
}

void BluezCentral::WriteCharacteristic(const std::string& address, const std::string& service,
                                       const std::string& characteristic, std::span<const std::uint8_t> data,
                                       bool withResponse, WriteDoneCallback onWritten) {
  // A characteristic that cannot be found is only logged: onWritten is not called and the error
  // callback stays silent, unlike when subscribing.
  const std::string device = bus_ ? objects_.DeviceByAddress(adapterPath_, address) : std::string();
  const std::string path = device.empty() ? std::string() : objects_.FindCharacteristic(device, service, characteristic);
  if (path.empty()) {
    engine::Log("BlueZ: cannot write to " + characteristic + ": not connected to " + address);
    return;
  }
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  Call(
      path, kGattCharacteristicInterface, "WriteValue",
      [bytes = std::move(bytes), withResponse](sdbus::Message& m) {
        // "command" is BlueZ's write without response; "request" waits for the device's answer.
        std::map<std::string, sdbus::Variant> options{
            {"type", sdbus::Variant(std::string(withResponse ? "request" : "command"))}};
        m << bytes << options;
      },
      [this, characteristic, onWritten](sdbus::MethodReply&, const sdbus::Error* error) {
        // onWritten runs after a failed write as well; the error itself goes to the log only.
        if (error) engine::Log("BlueZ: write to " + characteristic + " failed: " + error->getMessage());
        Safe("write", onWritten, characteristic);
      });
}

// ---------------------------------------------------------------------------------------------
// Signals

void BluezCentral::OnPropertiesChanged(sdbus::Message& message) {
  // sdbus-c++ hands out the path only as a new string; the interface name is read into a
  // buffer kept for it.
  const std::string path = message.getPath();
  // The arguments must be read in the order they were sent: interface, changed values, invalidated
  // names. After this line the read position is at the changed values, where OnNotification takes
  // over.
  message >> interfaceName_;
  auto subscription =
      interfaceName_ == kGattCharacteristicInterface ? subscriptions_.find(path) : subscriptions_.end();
  if (subscription != subscriptions_.end()) {
    // A notification: one of these per sample, so its bytes are read straight out of the
    // message into a buffer kept for it, not through a map of copied variants. Held, not
    // copied: the callback may unsubscribe.
    const std::shared_ptr<const Subscription> to = subscription->second;
    OnNotification(message, path, *to);
    return;
  }
  const std::string interface = interfaceName_;  // the handlers below may read further messages
  bluez::PropertyMap changed;
  std::vector<std::string> invalidated;
  message >> changed >> invalidated;
  // objects_ is updated first, so that DeviceChanged and AdapterChanged, told by changes what is
  // new, read the new values from it.
  const bluez::PropertyChanges changes = objects_.Change(path, interface, changed, invalidated);
  if (interface == kDeviceInterface) DeviceChanged(path, changes);
  if (interface == kAdapterInterface && changes.powered) AdapterChanged(path);
}

// Walks the changed values entry by entry. The sample goes to value_ and on to the subscriber
// without being stored in objects_; other properties, such as Notifying, are stored there as
// usual.
void BluezCentral::OnNotification(sdbus::Message& message, const std::string& path, const Subscription& to) {
  bluez::PropertyMap others;
  bool hasValue = false;
  // Emptied but not freed: the last sample's bytes are gone, and the memory can serve again.
  value_.clear();
  if (message.enterContainer("{sv}")) {
    while (message.enterDictEntry("sv")) {
      std::string key;
      message >> key;
      std::string type, contents;
      message.peekType(type, contents);
      // The variant's type is looked at before it is opened, so a Value that is not a byte array
      // is read like any other property instead of failing the whole message.
      if (key == "Value" && contents == "ay") {
        message.enterVariant("ay");
        message >> value_;
        message.exitVariant();
        hasValue = true;
      } else {
        sdbus::Variant other;
        message >> other;
        others.emplace(std::move(key), std::move(other));
      }
      message.exitDictEntry();
    }
    // Running out of entries leaves the message in a failed state, much as the end of input does
    // with a stream. It has to be cleared before the container can be left.
    message.clearFlags();
    message.exitContainer();
  }
  if (!others.empty()) objects_.Change(path, kGattCharacteristicInterface, others, {});
  // A message without a value raises no callback, but an empty value does, with a span of length
  // 0.
  if (!hasValue) return;
  // The span points into value_, which the next notification overwrites, so a receiver that keeps
  // the bytes must copy them.
  Safe("data", to.onData, to.address, to.characteristic, std::span<const std::uint8_t>(value_));
}

// Serves two cases: a device that has just turned up, and a service or characteristic added to a
// link that was already reported.
void BluezCentral::OnInterfacesAdded(sdbus::Message& message) {
  sdbus::ObjectPath path;
  bluez::InterfaceMap interfaces;
  message >> path >> interfaces;
  bluez::PropertyChanges changes = objects_.Add(path, interfaces);
  if (interfaces.count(kDeviceInterface)) {
    changes.advertised = true;  // a device appearing during discovery has just been heard
    DeviceChanged(path, changes);
  }
  // Services that appear while connected (BlueZ exports them before ServicesResolved, but a
  // device may add some later) are reported as they come.
  const auto* object = objects_.Find(path);
  if (!object) return;
  // A service names its device, but a characteristic names only its service, so that takes one
  // step more. When a link in this chain is unknown, the path stays empty and matches no
  // connection.
  std::string devicePath;
  if (interfaces.count(kGattServiceInterface) && object->service) devicePath = object->service->device;
  if (interfaces.count(kGattCharacteristicInterface) && object->characteristic) {
    if (const auto* service = objects_.Find(object->characteristic->service); service && service->service)
      devicePath = service->service->device;
  }
  auto c = connections_.find(devicePath);
  // Before Connected nothing is reported here, because ReportConnected will list whatever has
  // arrived by then; doing both would give duplicates.
  if (c == connections_.end() || c->second.phase != Phase::Connected) return;
  const std::string address = c->second.address;
  if (object->service) {
    const auto onService = c->second.onService;
    Safe("service", onService, address, object->service->uuid);
  } else if (object->characteristic) {
    const auto onCharacteristic = c->second.onCharacteristic;
    const std::string serviceUuid = objects_.Find(object->characteristic->service)->service->uuid;
    Safe("characteristic", onCharacteristic, address, serviceUuid, object->characteristic->uuid);
  }
}

void BluezCentral::OnInterfacesRemoved(sdbus::Message& message) {
  sdbus::ObjectPath path;
  std::vector<std::string> interfaces;
  message >> path >> interfaces;
  for (const auto& interface : interfaces) {
    // Runs before objects_.Remove, because the message about a lost link takes the device's name
    // from objects_.
    if (interface == kDeviceInterface) ConnectionLost(path);
    if (interface == kGattCharacteristicInterface) subscriptions_.erase(path);
  }
  objects_.Remove(path, interfaces);
  // The adapter counts as removed only when no object is left at its path, not when it loses some
  // other interface.
  if (path == adapterPath_ && !objects_.Find(path) && initialized_) {
    initialized_ = false;
    Fail("Bluetooth adapter " + LastSegment(path) + " was removed");
  }
}

void BluezCentral::OnNameOwnerChanged(sdbus::Message& message) {
  std::string name, oldOwner, newOwner;
  message >> name >> oldOwner >> newOwner;
  // An empty new owner means bluetoothd has left the bus. Its return restores nothing here:
  // Initialize has to be called again.
  if (name != bluez::kService || !newOwner.empty()) return;
  auto lost = connections_;
  for (const auto& [path, c] : lost) ConnectionLost(path);
  // Takes out the entries ConnectionLost leaves alone, those waiting or connecting. A late Connect
  // reply then finds no entry and does nothing.
  connections_.clear();
  subscriptions_.clear();
  objects_.Clear();
  discovery_ = Discovery::Idle;
  if (initialized_) {
    initialized_ = false;
    Fail("The Bluetooth service stopped (bluetoothd)");
  }
}

void BluezCentral::DeviceChanged(const std::string& path, const bluez::PropertyChanges& changes) {
  const auto* object = objects_.Find(path);
  if (!object || !object->device) return;
  if (changes.advertised && scanning_) ReportDevice(path);
  // Looked up again after a step that can run user callbacks, since the earlier pointer may no
  // longer be good.
  object = objects_.Find(path);
  if (!object || !object->device) return;
  auto c = connections_.find(path);
  if (c == connections_.end()) return;
  if (changes.servicesResolved && object->device->servicesResolved && c->second.phase == Phase::Resolving)
    ReportConnected(c->second);
  object = objects_.Find(path);
  // A device object that has vanished meanwhile counts as disconnected too.
  if (changes.connected && (!object || !object->device || !object->device->connected)) ConnectionLost(path);
}

// Reacts only when the adapter in use is turned off. Turning it on again changes nothing here:
// initialized_ stays false until another Initialize succeeds.
void BluezCentral::AdapterChanged(const std::string& path) {
  if (path != adapterPath_ || !initialized_) return;
  const auto* object = objects_.Find(path);
  if (!object || !object->adapter || object->adapter->powered) return;
  // The state is cleared before Fail, so an error callback that tries to scan at once is refused
  // instead of using an adapter without power.
  initialized_ = false;
  scanning_ = false;
  discovery_ = Discovery::Idle;
  const std::string name = LastSegment(path);
  Fail(AdapterBlocked(path) ? "Bluetooth was blocked (adapter " + name + "; airplane mode or rfkill)"
                            : "Bluetooth was switched off (adapter " + name + ")");
}

}  // namespace game
