// The virtual device behind the Windows bridge's exports. Ids come out as the Windows
// platform writes them: the device's as a BluetoothLE# path, services and characteristics
// in braces. Nothing here blocks: a `block` argument is taken as false, since the model has
// no clock of its own to wait on; the game moves its time with VirtualQuorvelAdvanceTo.
#include <algorithm>
#include <deque>
#include <string>
#include <type_traits>

#include "game/device/virtual/virtual_bridge_api.h"
#include "game/device/virtual/virtual_quorvel.h"
#include "game/device/bridge/win_ble_bridge.h"

#ifdef _WIN32
#define CHOMP_EXPORT extern "C" __declspec(dllexport)
#else
#define CHOMP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using game::VirtualQuorvel;

constexpr const char* kAdapterAddress = "00:1a:7d:da:71:13";

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Braced(const std::string& id) { return "{" + id + "}"; }

struct Report {
  double due;
  std::string uuid;
  std::string description;
};

struct BridgeState {
  VirtualQuorvel device;
  double now = 0;

  bool deviceScan = false;
  double scanStart = 0;
  std::vector<game::VirtualAdvertiser> scanned;
  std::size_t nextDevice = 0;

  bool serviceScan = false;
  std::deque<Report> services;
  double servicesFinishAt = 0;

  bool characteristicScan = false;
  std::deque<Report> characteristics;
  double characteristicsFinishAt = 0;

  std::u16string dataDevice, dataService, dataCharacteristic;

  std::string IdOf(const std::string& address) const {
    return "BluetoothLE#BluetoothLE" + std::string(kAdapterAddress) + "-" + Lower(address);
  }
  bool IsDevice(const char16_t* id) const {
    return id && Lower(game::FromUtf16(id, 256)) == Lower(IdOf(device.settings().address));
  }
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

// Reports queued from now on, one discovery interval apart; returns when the scan finishes.
double Queue(std::deque<Report>& out, double start, const std::vector<Report>& reports) {
  const double step = State().device.settings().discoveryInterval;
  double t = start;
  for (const Report& r : reports) {
    t += step;
    out.push_back({t, r.uuid, r.description});
  }
  return t + step;
}

game::PollStatus Take(bool& scanning, std::deque<Report>& queue, double finishAt, Report& out) {
  BridgeState& s = State();
  if (!scanning) return game::PollStatus::FINISHED;
  if (!queue.empty() && queue.front().due <= s.now) {
    out = std::move(queue.front());
    queue.pop_front();
    return game::PollStatus::AVAILABLE;
  }
  if (queue.empty() && s.now >= finishAt) {
    scanning = false;
    return game::PollStatus::FINISHED;
  }
  return game::PollStatus::PROCESSING;
}

}  // namespace

CHOMP_EXPORT void StartDeviceScan() {
  BridgeState& s = State();
  s.deviceScan = true;
  s.scanStart = s.now;
  // Windows lists the devices it knows, connected ones included.
  s.scanned = s.device.Advertisers(true);
  s.nextDevice = 0;
}

CHOMP_EXPORT std::int32_t PollDevice(game::DeviceRecord* record, std::int32_t /*block*/) {
  BridgeState& s = State();
  if (!s.deviceScan) return static_cast<std::int32_t>(game::PollStatus::FINISHED);
  const auto& settings = s.device.settings();
  if (s.nextDevice < s.scanned.size() &&
      s.scanStart + settings.reportDelay * static_cast<double>(s.nextDevice + 1) <= s.now) {
    const game::VirtualAdvertiser& a = s.scanned[s.nextDevice++];
    *record = game::DeviceRecord{};
    game::CopyUtf8ToUtf16(record->id, s.IdOf(a.address));
    game::CopyUtf8ToUtf16(record->name, a.name);
    record->connectable = 1;
    record->connectableUpdated = 1;
    record->nameUpdated = 1;
    return static_cast<std::int32_t>(game::PollStatus::AVAILABLE);
  }
  if (s.now >= s.scanStart + settings.scanDuration) {
    s.deviceScan = false;
    return static_cast<std::int32_t>(game::PollStatus::FINISHED);
  }
  return static_cast<std::int32_t>(game::PollStatus::PROCESSING);
}

CHOMP_EXPORT void StopDeviceScan() { State().deviceScan = false; }

CHOMP_EXPORT void ScanServices(const char16_t* deviceId) {
  BridgeState& s = State();
  s.services.clear();
  s.serviceScan = true;
  const double start = s.now + s.device.settings().connectDelay;
  // Windows connects on the first GATT request.
  if (!s.IsDevice(deviceId) || (!s.device.Connected() && !s.device.Connect())) {
    s.servicesFinishAt = start;
    return;
  }
  std::vector<Report> reports;
  for (const auto& service : s.device.Services()) reports.push_back({0, Braced(service.uuid), ""});
  s.servicesFinishAt = Queue(s.services, start, reports);
}

CHOMP_EXPORT std::int32_t PollService(game::ServiceRecord* record, std::int32_t /*block*/) {
  BridgeState& s = State();
  Report r;
  const game::PollStatus status = Take(s.serviceScan, s.services, s.servicesFinishAt, r);
  if (status == game::PollStatus::AVAILABLE) {
    *record = game::ServiceRecord{};
    game::CopyUtf8ToUtf16(record->uuid, r.uuid);
  }
  return static_cast<std::int32_t>(status);
}

CHOMP_EXPORT void ScanCharacteristics(const char16_t* deviceId, const char16_t* serviceId) {
  BridgeState& s = State();
  s.characteristics.clear();
  s.characteristicScan = true;
  const double start = s.now + s.device.settings().discoveryInterval;
  const game::VirtualService* service =
      serviceId && s.IsDevice(deviceId) && s.device.Connected() ? s.device.FindService(game::FromUtf16(serviceId, 256))
                                                                : nullptr;
  if (!service) {
    s.characteristicsFinishAt = start;
    return;
  }
  std::vector<Report> reports;
  for (const auto& c : service->characteristics) reports.push_back({0, Braced(c.uuid), c.description});
  s.characteristicsFinishAt = Queue(s.characteristics, start, reports);
}

CHOMP_EXPORT std::int32_t PollCharacteristic(game::CharacteristicRecord* record, std::int32_t /*block*/) {
  BridgeState& s = State();
  Report r;
  const game::PollStatus status = Take(s.characteristicScan, s.characteristics, s.characteristicsFinishAt, r);
  if (status == game::PollStatus::AVAILABLE) {
    *record = game::CharacteristicRecord{};
    game::CopyUtf8ToUtf16(record->uuid, r.uuid);
    game::CopyUtf8ToUtf16(record->description, r.description);
  }
  return static_cast<std::int32_t>(status);
}

CHOMP_EXPORT std::int32_t SubscribeCharacteristic(const char16_t* deviceId, const char16_t* serviceId,
                                                  const char16_t* characteristicId, std::int32_t /*block*/) {
  BridgeState& s = State();
  if (!serviceId || !characteristicId || !s.IsDevice(deviceId)) return 0;
  if (!s.device.Subscribe(game::FromUtf16(serviceId, 256), game::FromUtf16(characteristicId, 256))) return 0;
  s.dataDevice = deviceId;
  s.dataService = serviceId;
  s.dataCharacteristic = characteristicId;
  return 1;
}

CHOMP_EXPORT std::int32_t PollData(game::DataRecord* record, std::int32_t /*block*/) {
  BridgeState& s = State();
  const int n = s.device.NextNotification(record->payload, sizeof record->payload);
  if (n < 0) return 0;
  record->size = static_cast<std::int16_t>(n);
  game::CopyUtf16(record->deviceId, s.dataDevice);
  game::CopyUtf16(record->serviceUuid, s.dataService);
  game::CopyUtf16(record->characteristicUuid, s.dataCharacteristic);
  return 1;
}

CHOMP_EXPORT std::int32_t SendData(const game::DataRecord* record, std::int32_t /*block*/) {
  BridgeState& s = State();
  if (!record || record->size < 0 || static_cast<std::size_t>(record->size) > sizeof record->payload) return 0;
  if (!s.IsDevice(record->deviceId)) return 0;
  const std::span<const std::uint8_t> bytes(record->payload, static_cast<std::size_t>(record->size));
  return s.device.Write(game::FromUtf16(record->serviceUuid), game::FromUtf16(record->characteristicUuid), bytes) ? 1
                                                                                                                    : 0;
}

CHOMP_EXPORT void Quit() {
  BridgeState& s = State();
  s.deviceScan = s.serviceScan = s.characteristicScan = false;
  s.services.clear();
  s.characteristics.clear();
  if (s.device.Connected()) s.device.Disconnect();
}

// The virtual device's own controls (virtual_bridge_api.h).

CHOMP_EXPORT void VirtualQuorvelAdvanceTo(double now) {
  BridgeState& s = State();
  s.now = std::max(s.now, now);
  s.device.AdvanceTo(s.now);
}

CHOMP_EXPORT void VirtualQuorvelSetForce(std::int32_t fsr1, std::int32_t fsr2) { State().device.SetForce(fsr1, fsr2); }
CHOMP_EXPORT std::int32_t VirtualQuorvelMotorSpeed() { return State().device.MotorSpeed(); }
CHOMP_EXPORT std::int32_t VirtualQuorvelConnected() { return State().device.Connected() ? 1 : 0; }
CHOMP_EXPORT std::int64_t VirtualQuorvelSamplesSent() { return State().device.SamplesSent(); }
CHOMP_EXPORT std::int32_t VirtualQuorvelCommandCount() {
  return static_cast<std::int32_t>(State().device.Commands().size());
}

CHOMP_EXPORT std::int32_t VirtualQuorvelCommandAt(std::int32_t index, std::uint8_t* bytes, std::int32_t capacity,
                                                  double* time) {
  const auto& commands = State().device.Commands();
  if (index < 0 || static_cast<std::size_t>(index) >= commands.size() || !bytes) return -1;
  const game::VirtualCommand& c = commands[static_cast<std::size_t>(index)];
  if (capacity < 0 || c.bytes.size() > static_cast<std::size_t>(capacity)) return -1;
  std::copy(c.bytes.begin(), c.bytes.end(), bytes);
  if (time) *time = c.time;
  return static_cast<std::int32_t>(c.bytes.size());
}

CHOMP_EXPORT std::int32_t VirtualQuorvelSet(const char* key, const char* value) {
  if (!key || !value) return 0;
  return State().device.Set(key, value) ? 1 : 0;
}

CHOMP_EXPORT void VirtualQuorvelReset() { State() = BridgeState{}; }

CHOMP_EXPORT std::int32_t VirtualQuorvelInject(const std::uint8_t* bytes, std::int32_t length) {
  if (length < 0 || (!bytes && length > 0)) return 0;
  return State().device.Inject(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length))) ? 1 : 0;
}

CHOMP_EXPORT std::int32_t VirtualQuorvelLoseLink() { return State().device.LoseLink() ? 1 : 0; }

// The exports must have exactly the types the game calls them through.
#define CHOMP_SAME_TYPE(fn, type) static_assert(std::is_same_v<decltype(&fn), type>, #fn)

CHOMP_SAME_TYPE(StartDeviceScan, decltype(game::WinBleBridgeFunctions::StartDeviceScan));
CHOMP_SAME_TYPE(PollDevice, decltype(game::WinBleBridgeFunctions::PollDevice));
CHOMP_SAME_TYPE(StopDeviceScan, decltype(game::WinBleBridgeFunctions::StopDeviceScan));
CHOMP_SAME_TYPE(ScanServices, decltype(game::WinBleBridgeFunctions::ScanServices));
CHOMP_SAME_TYPE(PollService, decltype(game::WinBleBridgeFunctions::PollService));
CHOMP_SAME_TYPE(ScanCharacteristics, decltype(game::WinBleBridgeFunctions::ScanCharacteristics));
CHOMP_SAME_TYPE(PollCharacteristic, decltype(game::WinBleBridgeFunctions::PollCharacteristic));
CHOMP_SAME_TYPE(SubscribeCharacteristic, decltype(game::WinBleBridgeFunctions::SubscribeCharacteristic));
CHOMP_SAME_TYPE(PollData, decltype(game::WinBleBridgeFunctions::PollData));
CHOMP_SAME_TYPE(SendData, decltype(game::WinBleBridgeFunctions::SendData));
CHOMP_SAME_TYPE(Quit, decltype(game::WinBleBridgeFunctions::Quit));
CHOMP_SAME_TYPE(VirtualQuorvelAdvanceTo, game::virtual_bridge::AdvanceToFn);
CHOMP_SAME_TYPE(VirtualQuorvelSetForce, game::virtual_bridge::SetForceFn);
CHOMP_SAME_TYPE(VirtualQuorvelMotorSpeed, game::virtual_bridge::MotorSpeedFn);
CHOMP_SAME_TYPE(VirtualQuorvelConnected, game::virtual_bridge::ConnectedFn);
CHOMP_SAME_TYPE(VirtualQuorvelSamplesSent, game::virtual_bridge::SamplesSentFn);
CHOMP_SAME_TYPE(VirtualQuorvelCommandCount, game::virtual_bridge::CommandCountFn);
CHOMP_SAME_TYPE(VirtualQuorvelCommandAt, game::virtual_bridge::CommandAtFn);
CHOMP_SAME_TYPE(VirtualQuorvelSet, game::virtual_bridge::SetFn);
CHOMP_SAME_TYPE(VirtualQuorvelReset, game::virtual_bridge::ResetFn);
CHOMP_SAME_TYPE(VirtualQuorvelInject, game::virtual_bridge::InjectFn);
CHOMP_SAME_TYPE(VirtualQuorvelLoseLink, game::virtual_bridge::LoseLinkFn);
