/*
 * Simulates a force-sensing device with a motor: its advertising, its connection, the commands it
 * takes and the samples it sends. Time comes from outside through AdvanceTo(), and samples are not
 * queued but worked out on demand from the time since streaming began. Samples flow only after
 * Connect(), Subscribe() and a realtime command through Write(), the last two in either order. A
 * link that ends by itself leaves flags, which the owner collects once through the Take methods.
 */
#include "game/device/virtual/virtual_quorvel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/text.h"

namespace game {

namespace {

constexpr std::uint8_t kRealtime[] = {0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10};
// The first five bytes of a six-byte command; the sixth is the speed.
constexpr std::uint8_t kMotorPrefix[] = {0x02, 0xAA, 0xBB, 0xCC, 0xCC};
constexpr std::uint8_t kDisconnect[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// A device that fell this far behind (a long stall of its owner) skips the older samples,
// as a radio with a bounded queue would.
constexpr long kMaxBacklog = 64;
// Absorbs rounding in times and sample counts: 0.29 * 100 is 28.999999999999996 in doubles and
// would otherwise floor to 28.
constexpr double kEpsilon = 1e-9;

// Strips only a complete pair; the size check keeps a lone brace from counting as both ends.
std::string_view StripBraces(std::string_view id) {
  if (id.size() >= 2 && id.front() == '{' && id.back() == '}') return id.substr(1, id.size() - 2);
  return id;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Refusing NaN here matters to the callers, since a test such as d < 0 is false for NaN and would
// let it through.
bool ParseDouble(std::string_view s, double& out) {
  return engine::ParseDoubleText(s, out) && std::isfinite(out);
}

// The whole text must be a number: "12x", an empty text and a value out of range all fail.
bool ParseInt(std::string_view s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseBool(std::string_view s, bool& out) {
  if (s == "1" || s == "true" || s == "on") return out = true, true;
  if (s == "0" || s == "false" || s == "off") return out = false, true;
  return false;
}

// Low byte first. Negative values go out in two's complement, so -2 becomes FE FF. Callers clamp
// beforehand, because the cast simply drops higher bits.
void PutU16(std::uint8_t* p, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Ids match with or without braces and in either letter case, so the different spellings platforms
// use all find the same entry.
bool SameId(std::string_view a, std::string_view b) {
  a = StripBraces(a);
  b = StripBraces(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The length is tested before the bytes, which keeps the five-byte prefix comparison within the
// data. The speed is kept as sent; Write() applies the limit.
VirtualCommand VirtualCommand::Classify(std::span<const std::uint8_t> bytes, double time) {
  VirtualCommand c;
  c.time = time;
  c.bytes.assign(bytes.begin(), bytes.end());
  if (bytes.size() == 6 && std::equal(bytes.begin(), bytes.end(), kRealtime)) {
    c.kind = Kind::RealtimeMode;
  } else if (bytes.size() == 6 && std::equal(bytes.begin(), bytes.end(), kDisconnect)) {
    c.kind = Kind::ForceDisconnect;
  } else if (bytes.size() == 6 && std::equal(bytes.begin(), bytes.begin() + 5, kMotorPrefix)) {
    c.kind = Kind::MotorSpeed;
    c.motorSpeed = bytes[5];
  }
  return c;
}

// Discovery reports follow this order. Subscribe() and Write() also look their ids up in the
// configured list, so a list without them makes those calls fail.
std::vector<VirtualService> VirtualQuorvelSettings::DefaultServices() {
  return {
      {"00001800-0000-1000-8000-00805f9b34fb",
       {{"00002a00-0000-1000-8000-00805f9b34fb", "Device Name"},
        {"00002a01-0000-1000-8000-00805f9b34fb", "Appearance"}}},
      {kVirtualInfoServiceId, {{kVirtualCommandCharacteristicId, "Command"}}},
      {kVirtualDataServiceId, {{kVirtualDataCharacteristicId, "Sensor data"}}},
  };
}

VirtualQuorvel::VirtualQuorvel(VirtualQuorvelSettings settings) : settings_(std::move(settings)) { Reset(); }

// Starts the session over with an empty log and a reseeded generator. The clock, the force levels
// and the settings stay as they are.
void VirtualQuorvel::Reset() {
  connected_ = subscribed_ = streaming_ = linkDropped_ = linkLost_ = false;
  dropAt_ = -1;
  streamIndex_ = 0;
  samplesSent_ = 0;
  sequence_ = 0;
  motorSpeed_ = 0;
  commands_.clear();
  commandsTaken_ = 0;
  injected_.clear();
  rng_ = settings_.seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
  // A xorshift generator never leaves the state 0, so that seed result must be replaced.
  if (rng_ == 0) rng_ = 1;
}

// Values are checked before they are stored, so a refused one leaves its setting unchanged.
bool VirtualQuorvel::Set(std::string_view key, std::string_view value, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = std::string(why) + ": " + std::string(key) + "=" + std::string(value);
    return false;
  };
  double d = 0;
  long long i = 0;
  bool b = false;
  auto seconds = [&](double& field) {
    if (!ParseDouble(value, d) || d < 0) return fail("Expected seconds, 0 or more");
    field = d;
    return true;
  };
  if (key == "name") {
    settings_.name = std::string(value);
  } else if (key == "address") {
    if (value.empty()) return fail("Expected an address");
    settings_.address = std::string(value);
  } else if (key == "decoys") {
    // Comma-separated names; addresses are made up in order.
    settings_.decoys.clear();
    int n = 0;
    // "A,B" gives A an address ending in 01 and a signal of -71, and B one ending in 02 and -72.
    // An empty value leaves no decoys, and a trailing comma adds none, but an empty name between
    // two commas is kept.
    while (!value.empty()) {
      const auto comma = value.find(',');
      const std::string_view name = value.substr(0, comma);
      char address[18];
      std::snprintf(address, sizeof address, "0A:00:00:00:00:%02X", ++n & 0xFF);
      settings_.decoys.push_back({address, std::string(name), -70 - n});
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  } else if (key == "rate") {
    if (!ParseDouble(value, d) || d <= 0 || d > 10000) return fail("Expected samples per second above 0");
    settings_.sampleRate = d;
  } else if (key == "noise") {
    if (!ParseBool(value, b)) return fail("Expected on or off");
    settings_.noise = b;
  } else if (key == "streams") {
    if (!ParseBool(value, b)) return fail("Expected on or off");
    settings_.streams = b;
    // Switched off while streaming: the device falls silent at once, still connected.
    if (!b) streaming_ = false;
  } else if (key == "noiseAmplitude") {
    if (!ParseInt(value, i) || i < 0 || i > 32767) return fail("Expected raw units 0 to 32767");
    settings_.noiseAmplitude = static_cast<int>(i);
  } else if (key == "seed") {
    if (!ParseInt(value, i)) return fail("Expected a whole number");
    settings_.seed = static_cast<std::uint64_t>(i);
    // Restarting makes the noise repeat from its beginning, at the price of the current
    // connection, the counters and the command log.
    Reset();
  } else if (key == "drift") {
    if (!ParseDouble(value, d) || !(std::fabs(d) <= 1e6)) return fail("Expected raw units a minute");
    settings_.drift = d;
  } else if (key == "fatigue") {
    if (!ParseDouble(value, d) || !(d >= 0 && d <= 100)) return fail("Expected percent a minute, 0 to 100");
    settings_.fatigue = d;
  } else if (key == "restForce") {
    if (!ParseInt(value, i) || i < 0 || i > 65535) return fail("Expected raw units 0 to 65535");
    settings_.restForce = static_cast<int>(i);
  } else if (key == "temperature") {
    if (!ParseInt(value, i) || i < 0 || i > 65535) return fail("Expected raw units 0 to 65535");
    settings_.temperature = static_cast<int>(i);
  } else if (key == "reportDelay") {
    return seconds(settings_.reportDelay);
  } else if (key == "advertiseInterval") {
    if (!ParseDouble(value, d) || d <= 0) return fail("Expected seconds above 0");
    settings_.advertiseInterval = d;
  } else if (key == "scanDuration") {
    return seconds(settings_.scanDuration);
  } else if (key == "connectDelay") {
    return seconds(settings_.connectDelay);
  } else if (key == "discoveryInterval") {
    return seconds(settings_.discoveryInterval);
  } else if (key == "disconnectDelay") {
    return seconds(settings_.disconnectDelay);
  } else {
    return fail("Unknown setting of the virtual device");
  }
  return true;
}

// Time never runs backwards; an earlier value is ignored. A negative dropAt_ means that no drop is
// pending. The drop carried out here was asked for by a command, so linkLost_ stays false and the
// central reports a disconnect without an error.
void VirtualQuorvel::AdvanceTo(double now) {
  if (now > now_) now_ = now;
  if (dropAt_ >= 0 && dropAt_ <= now_ + kEpsilon) {
    dropAt_ = -1;
    DropLink();
    linkDropped_ = true;
  }
}

std::vector<VirtualAdvertiser> VirtualQuorvel::Advertisers(bool includeConnected) const {
  std::vector<VirtualAdvertiser> all = settings_.decoys;
  if (!connected_ || includeConnected) all.push_back({settings_.address, settings_.name, settings_.rssi});
  return all;
}

std::vector<std::uint8_t> VirtualQuorvel::ManufacturerData() const {
  // A company id no one holds (0xFFFF, for tests and prototypes) and a model byte.
  return {0xFF, 0xFF, 0x51, 0x02};
}

bool VirtualQuorvel::IsDeviceAddress(std::string_view address) const { return SameId(address, settings_.address); }

// Clears both link flags, so that a drop of the previous connection is not taken for the end of
// this one.
bool VirtualQuorvel::Connect() {
  if (connected_) return false;
  connected_ = true;
  subscribed_ = streaming_ = linkDropped_ = linkLost_ = false;
  dropAt_ = -1;
  return true;
}

// Raises no flag, because the caller ended the link itself and needs no report of it.
void VirtualQuorvel::Disconnect() {
  dropAt_ = -1;
  DropLink();
}

// Leaves dropAt_ and the flags to its callers, which is where a requested disconnect, a commanded
// drop and a lost link differ. Waiting injected data is discarded so it cannot turn up on the next
// connection.
void VirtualQuorvel::DropLink() {
  connected_ = subscribed_ = streaming_ = false;
  motorSpeed_ = 0;  // the motor stops with the link
  injected_.clear();
}

// Sets both flags, so the central reports a disconnect and an error as well.
bool VirtualQuorvel::LoseLink() {
  if (!connected_) return false;
  dropAt_ = -1;
  DropLink();
  linkDropped_ = linkLost_ = true;
  return true;
}

bool VirtualQuorvel::TakeLinkLost() {
  const bool lost = linkLost_;
  linkLost_ = false;
  return lost;
}

bool VirtualQuorvel::TakeLinkDropped() {
  const bool dropped = linkDropped_;
  linkDropped_ = false;
  return dropped;
}

const VirtualService* VirtualQuorvel::FindService(std::string_view uuid) const {
  for (const auto& s : settings_.services)
    if (SameId(s.uuid, uuid)) return &s;
  return nullptr;
}

// The result points into settings_.services and is valid only while that list is unchanged.
const VirtualCharacteristic* VirtualQuorvel::FindCharacteristic(std::string_view service,
                                                                std::string_view characteristic) const {
  const VirtualService* s = FindService(service);
  if (!s) return nullptr;
  for (const auto& c : s->characteristics)
    if (SameId(c.uuid, characteristic)) return &c;
  return nullptr;
}

// Also refused while a commanded drop is pending, although the link still counts as connected
// then.
bool VirtualQuorvel::Subscribe(std::string_view service, std::string_view characteristic) {
  if (!connected_ || dropAt_ >= 0) return false;
  if (!SameId(service, kVirtualDataServiceId) || !SameId(characteristic, kVirtualDataCharacteristicId)) return false;
  if (!FindCharacteristic(service, characteristic)) return false;
  subscribed_ = true;
  return true;
}

bool VirtualQuorvel::Write(std::string_view service, std::string_view characteristic,
                           std::span<const std::uint8_t> bytes) {
  if (!connected_ || dropAt_ >= 0) return false;
  if (!SameId(service, kVirtualInfoServiceId) || !SameId(characteristic, kVirtualCommandCharacteristicId) ||
      !FindCharacteristic(service, characteristic))
    return false;
  VirtualCommand c = VirtualCommand::Classify(bytes, now_);
  switch (c.kind) {
    case VirtualCommand::Kind::RealtimeMode:
      // A repeated realtime command is accepted and logged but does not restart the sample count.
      if (!streaming_ && settings_.streams) {
        streaming_ = true;
        streamStart_ = now_;
        streamIndex_ = 0;
      }
      break;
    case VirtualCommand::Kind::MotorSpeed:
      motorSpeed_ = std::min(c.motorSpeed, 100);
      break;
    case VirtualCommand::Kind::ForceDisconnect:
      // Stops sending at once; the radio link goes a moment later.
      streaming_ = subscribed_ = false;
      // AdvanceTo() completes the drop once this time is reached, so the write itself still
      // succeeds and can be confirmed.
      dropAt_ = now_ + settings_.disconnectDelay;
      break;
    case VirtualCommand::Kind::Other:
      break;
  }
  // The log keeps the latest kCommandLog entries, while commandsTaken_ goes on counting those that
  // have been pushed out.
  if (commands_.size() == kCommandLog) commands_.pop_front();
  commands_.push_back(std::move(c));
  ++commandsTaken_;
  return true;
}

// Queues raw bytes to be sent as they are, with no sequence number or checksum added. The size
// limit protects the fixed buffer in Injected.
bool VirtualQuorvel::Inject(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxNotification) return false;
  Injected n{};
  std::memcpy(n.bytes, bytes.data(), bytes.size());
  n.length = bytes.size();
  injected_.push_back(n);
  return true;
}

// Returns the length written, or -1 when nothing is ready. Injected data goes ahead of samples and
// needs a subscription but no streaming. An entry larger than the caller's buffer stays at the
// front of the queue.
int VirtualQuorvel::NextNotification(std::uint8_t* out, std::size_t capacity) {
  if (!connected_ || !subscribed_) return -1;
  if (!injected_.empty()) {
    const Injected& n = injected_.front();
    if (n.length > capacity) return -1;
    std::memcpy(out, n.bytes, n.length);
    const int length = static_cast<int>(n.length);
    injected_.pop_front();
    return length;
  }
  if (!streaming_ || capacity < kSampleLength) return -1;
  // The number of samples that should have been sent by now. At a rate of 100, a quarter second
  // after the start gives 25, so calls return samples until streamIndex_ reaches 25.
  const long due = static_cast<long>(std::floor((now_ - streamStart_) * settings_.sampleRate + kEpsilon));
  if (due <= streamIndex_) return -1;
  // With none sent and 200 due, the index jumps to 136 and samples 137 to 200 remain. The skipped
  // ones use up no sequence number, so the receiver sees no gap.
  if (due - streamIndex_ > kMaxBacklog) streamIndex_ = due - kMaxBacklog;
  ++streamIndex_;
  MakeSample(out);
  ++samplesSent_;
  return static_cast<int>(kSampleLength);
}

void VirtualQuorvel::SetForce(int fsr1, int fsr2) {
  force1_ = Clamp(fsr1, 0, 65535);
  force2_ = Clamp(fsr2, 0, 65535);
}

// Each draw advances the shared generator, so adding or reordering calls changes the whole stream
// for a given seed. With noise off nothing is drawn.
int VirtualQuorvel::Noise(int amplitude) {
  if (!settings_.noise || amplitude <= 0) return 0;
  // xorshift64*: the same seed gives the same stream on every machine.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  const std::uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
  // An amplitude of 2 gives a span of 5, remainders 0 to 4 and so results from -2 to 2. The shift
  // leaves 31 bits, which fit an int.
  const auto span = static_cast<std::uint64_t>(2 * amplitude + 1);
  return static_cast<int>((r >> 33) % span) - amplitude;
}

// Fatigue weakens only the part of the force above restForce, and drift is then added to any
// force. With a rest of 1000, a force of 5000, fatigue 10 and drift 50, three minutes give 1000 +
// 4000 * 0.7 + 150 = 3950. Minutes count from the zero of the device's clock, not from the start
// of the stream.
int VirtualQuorvel::HandForce(int force) const {
  const double minutes = now_ / 60;
  double f = force;
  if (settings_.fatigue > 0 && force > settings_.restForce)
    f = settings_.restForce + (force - settings_.restForce) * std::max(0.0, 1 - settings_.fatigue / 100 * minutes);
  // The clamp keeps the rounded value within an int however long the clock has run.
  return static_cast<int>(std::lround(std::clamp(f + settings_.drift * minutes, -1e6, 1e6)));
}

// Fills 20 bytes: a sequence byte, nine 16-bit values and a checksum. The caller must have raised
// streamIndex_ already, since its parity sets the direction of the shake; at speed 100 that is
// +2000 on odd samples and -2000 on even ones.
void VirtualQuorvel::MakeSample(std::uint8_t* out) {
  const int a = settings_.noiseAmplitude;
  // The motor shakes the accelerometer: a square wave of its speed, on alternate samples.
  const int shake = (streamIndex_ % 2 ? 1 : -1) * motorSpeed_ * 20;
  // Wraps to 0 after 255 and runs on across connections, as only Reset() sets it back.
  out[0] = sequence_++;
  PutU16(out + 1, Clamp(HandForce(force1_) + Noise(a), 0, 65535));
  PutU16(out + 3, Clamp(HandForce(force2_) + Noise(a), 0, 65535));
  PutU16(out + 5, Clamp(settings_.temperature + Noise(2), 0, 65535));
  PutU16(out + 7, Clamp(Noise(a * 4) + shake, -32768, 32767));           // accel x
  PutU16(out + 9, Clamp(Noise(a * 4), -32768, 32767));                   // accel y
  PutU16(out + 11, Clamp(16384 + Noise(a * 4) - shake, -32768, 32767));  // accel z: 1 g at +-2 g
  PutU16(out + 13, Clamp(Noise(a), -32768, 32767));
  PutU16(out + 15, Clamp(Noise(a), -32768, 32767));
  PutU16(out + 17, Clamp(Noise(a), -32768, 32767));
  std::uint8_t check = 0;
  // The XOR of the first 19 bytes, so a receiver that XORs all 20 gets 0 for an intact sample.
  for (int i = 0; i < 19; ++i) check ^= out[i];
  out[19] = check;
}

}  // namespace game
