#pragma once
// A deterministic model of the Quorvel peripheral: it advertises among a few decoys, offers
// its GATT table, streams 20-byte samples once told to, and takes the game's commands.
// It has no thread and reads no clock: whoever owns it moves its time with AdvanceTo.
// Ids are held in the plain lower-case form; each platform form wraps them as its platform does.
//
// Plain C++ (no engine), so that the bridge library can be built from the same source.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/device/virtual/virtual_command.h"

namespace game {

inline constexpr const char* kVirtualInfoServiceId = "d973f2ed-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kVirtualCommandCharacteristicId = "d973f2f4-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kVirtualDataServiceId = "d973f2e5-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kVirtualDataCharacteristicId = "d973f2e6-b19e-11e2-9e96-0800200c9a66";

struct VirtualCharacteristic {
  std::string uuid;
  std::string description;
};

struct VirtualService {
  std::string uuid;
  std::vector<VirtualCharacteristic> characteristics;
};

struct VirtualAdvertiser {
  std::string address;  // "C4:7E:0A:12:9B:01"
  std::string name;     // advertised name; may be empty
  int rssi = -60;
};

struct VirtualQuorvelSettings {
  std::string name = "Quorvel2";
  std::string address = "C4:7E:0A:12:9B:01";
  int rssi = -58;
  // Seen before the device in every scan: a near miss of the name and an unrelated one.
  std::vector<VirtualAdvertiser> decoys = {{"F0:99:B6:21:4C:7A", "Quorvel", -77},
                                           {"5D:02:E1:9A:33:10", "HRM Strap 31", -69}};
  std::vector<VirtualService> services = DefaultServices();

  double sampleRate = 60;    // samples per second once in real-time mode
  bool streams = true;       // off: a faulty device that takes the real-time command but never streams
  bool noise = true;         // a little seeded noise on every reading
  int noiseAmplitude = 12;   // raw units, either way
  std::uint64_t seed = 1;
  int temperature = 2450;    // raw reading
  // A creeping baseline: raw units a minute of the device's clock, both sensors, up or down.
  double drift = 0;
  // A tiring hand: the force above `restForce` loses this many percent of itself a minute.
  double fatigue = 0;
  int restForce = 12000;

  // Timing of the radio, in the device's seconds.
  double reportDelay = 0.12;        // between the advertisers first seen after a scan starts
  double advertiseInterval = 0.5;   // a scan hears each advertiser again this often
  double scanDuration = 5.0;        // a bridge device scan reports FINISHED after this long
  double connectDelay = 0.2;
  double discoveryInterval = 0.05;  // between service and characteristic reports
  double disconnectDelay = 0.05;

  static std::vector<VirtualService> DefaultServices();
};

class VirtualQuorvel {
 public:
  // Longest notification the model can hold (an injected one may be any length up to this).
  static constexpr std::size_t kMaxNotification = 64;
  static constexpr std::size_t kSampleLength = 20;
  // Commands kept for Commands(): the latest ones. A long run sends a motor command on every
  // jump, and the log must not grow with it.
  static constexpr std::size_t kCommandLog = 256;

  VirtualQuorvel() : VirtualQuorvel(VirtualQuorvelSettings{}) {}
  explicit VirtualQuorvel(VirtualQuorvelSettings settings);

  VirtualQuorvelSettings& settings() { return settings_; }
  const VirtualQuorvelSettings& settings() const { return settings_; }
  // One setting by name from text ("rate", "noise", "name", "decoys", ...), for the library
  // form and the command line. False, with `error` set, for an unknown key or a bad value.
  bool Set(std::string_view key, std::string_view value, std::string* error = nullptr);
  // Back to a fresh device (same settings, clock kept): disconnected, nothing recorded.
  void Reset();

  double Now() const { return now_; }
  // Moves the clock forward (never back) and lets timed things happen.
  void AdvanceTo(double now);

  // Everyone a scan hears, in the order first heard: the decoys, then the device. A connected
  // device stops advertising; a platform that lists the devices it knows (Windows) passes
  // `includeConnected`.
  std::vector<VirtualAdvertiser> Advertisers(bool includeConnected = false) const;
  // Advertising data of the device: manufacturer data (record type 255).
  std::vector<std::uint8_t> ManufacturerData() const;
  bool IsDeviceAddress(std::string_view address) const;

  bool Connect();
  // A disconnect asked for by the central.
  void Disconnect();
  bool Connected() const { return connected_; }
  // True once after the device dropped the link on its own (forced disconnect, or lost).
  bool TakeLinkDropped();
  // The radio link is lost (out of range, switched off, a flat battery): nothing more is
  // sent, and a central hears of it as of a platform error. False when nothing was connected.
  bool LoseLink();
  // True once after LoseLink.
  bool TakeLinkLost();

  const std::vector<VirtualService>& Services() const { return settings_.services; }
  const VirtualService* FindService(std::string_view uuid) const;
  const VirtualCharacteristic* FindCharacteristic(std::string_view service, std::string_view characteristic) const;

  // Turns on notifications of the data characteristic; false for any other or when not connected.
  bool Subscribe(std::string_view service, std::string_view characteristic);
  bool Subscribed() const { return subscribed_; }
  // A write without response; commands go to the command characteristic. False when refused.
  bool Write(std::string_view service, std::string_view characteristic, std::span<const std::uint8_t> bytes);

  // The next notification that is due, copied to `out`; its length, or -1 when none is due.
  int NextNotification(std::uint8_t* out, std::size_t capacity);
  // A notification of any bytes (a faulty device), delivered before the next sample.
  bool Inject(std::span<const std::uint8_t> bytes);

  void SetForce(int fsr1, int fsr2);
  int MotorSpeed() const { return motorSpeed_; }
  // The last kCommandLog commands taken, oldest first.
  const std::deque<VirtualCommand>& Commands() const { return commands_; }
  // Every command taken since the last Reset, also those no longer kept.
  long CommandsTaken() const { return commandsTaken_; }
  long SamplesSent() const { return samplesSent_; }
  bool Streaming() const { return streaming_; }

 private:
  int Noise(int amplitude);
  // A force as the sensor reads it now: the hand's fatigue and the baseline's drift.
  int HandForce(int force) const;
  void MakeSample(std::uint8_t* out);
  void DropLink();

  VirtualQuorvelSettings settings_;
  double now_ = 0;
  bool connected_ = false;
  bool subscribed_ = false;
  bool streaming_ = false;
  bool linkDropped_ = false;
  bool linkLost_ = false;
  double dropAt_ = -1;
  double streamStart_ = 0;
  long streamIndex_ = 0;  // samples of this stream made so far
  long samplesSent_ = 0;
  std::uint8_t sequence_ = 0;
  int force1_ = 0;
  int force2_ = 0;
  int motorSpeed_ = 0;
  std::uint64_t rng_ = 1;
  std::deque<VirtualCommand> commands_;
  long commandsTaken_ = 0;
  struct Injected {
    std::uint8_t bytes[kMaxNotification];
    std::size_t length;
  };
  std::deque<Injected> injected_;
};

// Case-insensitive equality of ids, ignoring one pair of surrounding braces on either side.
bool SameId(std::string_view a, std::string_view b);

}  // namespace game
