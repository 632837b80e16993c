#include "game/device/replay/device_recording.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/error.h"
#include "game/device/quorvel/quorvel_data.h"

namespace game {
namespace {

class LineError {
 public:
  LineError(const std::string& file, std::size_t line) : prefix_(file + ": line " + std::to_string(line) + ": ") {}
  [[noreturn]] void operator()(const std::string& what) const {
    throw engine::InvalidOperationError(prefix_ + what);
  }

 private:
  std::string prefix_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strictly pairs of hexadecimal digits: a recording is written by us, so anything else is damage.
std::vector<std::uint8_t> Bytes(const nlohmann::json& value, const char* field, const LineError& fail) {
  if (!value.is_string()) fail(std::string("\"") + field + "\" must be a text of hexadecimal digits");
  const std::string& hex = value.get_ref<const std::string&>();
  if (hex.size() % 2 != 0) fail(std::string("\"") + field + "\" has an odd number of hexadecimal digits");
  if (hex.size() / 2 > DeviceRecording::kMaxBytes)
    fail(std::string("\"") + field + "\" holds more than " + std::to_string(DeviceRecording::kMaxBytes) + " bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) fail(std::string("\"") + field + "\" is not hexadecimal at \"" + hex.substr(i, 2) + "\"");
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

double Seconds(const nlohmann::json& line, const char* field, const LineError& fail) {
  auto it = line.find(field);
  if (it == line.end()) fail(std::string("missing \"") + field + "\"");
  if (!it->is_number()) fail(std::string("\"") + field + "\" must be a number of seconds");
  const double s = it->get<double>();
  if (!std::isfinite(s) || s < 0) fail(std::string("\"") + field + "\" must be a finite number of seconds, at least 0");
  return s;
}

std::string Text(const nlohmann::json& line, const char* field, const LineError& fail) {
  auto it = line.find(field);
  if (it == line.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    fail(std::string("\"") + field + "\" must be a non-empty text");
  return it->get<std::string>();
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

DeviceRecording DeviceRecording::Read(std::istream& in, const std::string& file) {
  DeviceRecording recording;
  std::string text;
  std::size_t number = 0;
  bool header = false;
  double last = 0;
  while (true) {
    text.clear();
    // Read by hand to bound the line before it is in memory.
    bool any = false;
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
      any = true;
      if (c == '\n') break;
      if (text.size() == kMaxLineLength)
        LineError(file, number + 1)("longer than " + std::to_string(kMaxLineLength) + " characters");
      text.push_back(static_cast<char>(c));
    }
    if (!any) break;
    ++number;
    const LineError fail(file, number);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) fail("empty line");
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded()) fail("not valid JSON");
    if (!line.is_object()) fail("expected a JSON object");

    if (!header) {
      if (line.value("format", nlohmann::json()) != kFormat)
        fail(std::string("not a device recording: the first line must have \"format\": \"") + kFormat + "\"");
      if (line.value("version", nlohmann::json()) != kVersion)
        fail("unknown version " + line.value("version", nlohmann::json()).dump() + " (this game reads version " +
             std::to_string(kVersion) + ")");
      recording.streamStart = Seconds(line, "streamStart", fail);
      for (const auto& [key, value] : line.items())
        if (key != "format" && key != "version" && key != "streamStart") fail("unknown field \"" + key + "\"");
      header = true;
      continue;
    }

    if (recording.events.size() == kMaxEvents) fail("more than " + std::to_string(kMaxEvents) + " events");
    RecordedEvent event;
    event.t = Seconds(line, "t", fail);
    if (event.t < last) fail("time " + Number(event.t) + " is before the previous line's " + Number(last));
    last = event.t;
    const bool sample = line.contains("sample"), write = line.contains("write");
    if (sample == write) fail("expected exactly one of \"sample\" and \"write\"");
    if (sample) {
      event.kind = RecordedEvent::Kind::Sample;
      event.bytes = Bytes(line["sample"], "sample", fail);
      for (const auto& [key, value] : line.items())
        if (key != "t" && key != "sample") fail("unknown field \"" + key + "\"");
    } else {
      event.kind = RecordedEvent::Kind::Write;
      event.bytes = Bytes(line["write"], "write", fail);
      if (event.bytes.empty()) fail("\"write\" holds no bytes");
      event.service = Text(line, "service", fail);
      event.characteristic = Text(line, "characteristic", fail);
      for (const auto& [key, value] : line.items())
        if (key != "t" && key != "write" && key != "service" && key != "characteristic")
          fail("unknown field \"" + key + "\"");
    }
    recording.events.push_back(std::move(event));
  }
  if (!header) LineError(file, 1)("empty file: expected the header line");
  return recording;
}

DeviceRecording DeviceRecording::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw engine::InvalidOperationError(path + ": cannot open the recording");
  return Read(in, path);
}

DeviceRecorder::DeviceRecorder(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw engine::InvalidOperationError(path + ": cannot write the recording");
}

void DeviceRecorder::Begin(double now) {
  if (started_) return;
  started_ = true;
  streamStart_ = now;
  Line(nlohmann::json{{"format", DeviceRecording::kFormat},
                      {"version", DeviceRecording::kVersion},
                      {"streamStart", streamStart_}}
           .dump());
}

void DeviceRecorder::StreamStarted(double now) { Begin(now); }

void DeviceRecorder::Sample(double now, std::span<const std::uint8_t> bytes) {
  Begin(now);
  const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), DeviceRecording::kMaxBytes));
  // max: the clock never goes back, but a rounding of the difference must not either.
  last_ = std::max(last_, now - streamStart_);
  Line("{\"t\":" + Number(last_) + ",\"sample\":\"" + quorvel_wire::BytesToHex(kept.data(), kept.size()) + "\"}");
}

void DeviceRecorder::Write(double now, const std::string& service, const std::string& characteristic,
                           std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  Begin(now);
  const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), DeviceRecording::kMaxBytes));
  last_ = std::max(last_, now - streamStart_);
  nlohmann::json line{{"t", last_},
                      {"write", quorvel_wire::BytesToHex(kept.data(), kept.size())},
                      {"service", service},
                      {"characteristic", characteristic}};
  Line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void DeviceRecorder::Line(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

}  // namespace game
