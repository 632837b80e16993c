#pragma once
// Recorded device sessions: the file --record-device writes and --device replay:FILE reads.
//
// JSON lines. The first line names the format and when the stream started on the game's
// device clock (real seconds since start-up, engine sleeps included):
//   {"format":"chimera-chomp device recording","version":1,"streamStart":1.25}
// then one line per notification the game received and per command it wrote, in order, with
// `t` the seconds since the stream started:
//   {"t":0.0166,"sample":"AA2EE02EE0..."}          the notified bytes, upper-case hex
//   {"t":0.0166,"write":"01AAAABBCC10","service":"...","characteristic":"..."}
// Times never go back; a line names each field once. A file that breaks any of this is
// refused with its line number.
#include <cstdint>
#include <fstream>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "game/device/link/link_recorder.h"

namespace game {

struct RecordedEvent {
  enum class Kind { Sample, Write };
  Kind kind = Kind::Sample;
  double t = 0;  // seconds since the stream started
  std::vector<std::uint8_t> bytes;
  std::string service, characteristic;  // writes only
};

struct DeviceRecording {
  static constexpr const char* kFormat = "chimera-chomp device recording";
  static constexpr int kVersion = 1;
  // Bounds on what a recording may hold, so a damaged or hostile file is refused rather
  // than read into memory without end: the largest notification a link can hand over, the
  // longest line and the number of events: an hour of play at 120 samples a second (432,000)
  // and its commands, so the whole file is read and checked at start-up in well under a second.
  static constexpr std::size_t kMaxBytes = 512;
  static constexpr std::size_t kMaxLineLength = 4096;
  static constexpr std::size_t kMaxEvents = 450'000;

  double streamStart = 0;
  std::vector<RecordedEvent> events;

  // Throws engine::InvalidOperationError "FILE: line N: what is wrong".
  static DeviceRecording Read(std::istream& in, const std::string& file);
  static DeviceRecording ReadFile(const std::string& path);
};

// Writes the recording as it happens, one flushed line per event, so a session that ends
// in a crash keeps everything up to it.
class DeviceRecorder : public LinkRecorder {
 public:
  // Throws engine::InvalidOperationError when the file cannot be written.
  explicit DeviceRecorder(const std::string& path);

  void StreamStarted(double now) override;
  void Sample(double now, std::span<const std::uint8_t> bytes) override;
  void Write(double now, const std::string& service, const std::string& characteristic,
             std::span<const std::uint8_t> bytes) override;

 private:
  // The header goes out with the first event; its time is the stream's start, or the first
  // write's if a command went out before any stream.
  void Begin(double now);
  void Line(const std::string& text);

  std::string path_;
  std::ofstream out_;
  bool started_ = false;
  double streamStart_ = 0;
  double last_ = 0;
};

}  // namespace game
