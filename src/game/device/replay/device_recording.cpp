/*
 * Reads and writes device recordings: a JSON header line, then one JSON object per line for each
 * sample or write, with times in seconds from the stream's start. Read takes lines from
 * LineReader, tries the quick ReadPlainSample first and otherwise parses with LineFields, then
 * checks the fields and the time order before it keeps the event. Damage ends the reading with an
 * exception that names the file and line. DeviceRecorder writes the header at its first event and
 * keeps its times from going back, so that Read accepts them.
 */
#include "game/device/replay/device_recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/error.h"
#include "engine/core/text.h"
#include "game/device/quorvel/quorvel_data.h"

namespace game {
namespace {

// Carries the "file: line N: " prefix so that the field helpers can report damage without knowing
// where they are. The call never returns, which is why code after a failed check may use the
// pointer just tested.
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

// One line's object, field by field: its top-level fields with their values (a nested value
// only as its kind), read without building a document. A field named twice is damage, as
// in any line the recorder writes.
class LineFields : public nlohmann::json_sax<nlohmann::json> {
 public:
  struct Field {
    std::string key;
    nlohmann::json::value_t type = nlohmann::json::value_t::null;
    double number = 0;
    std::string text;
  };

  // False when the text is not JSON; `fields` then holds nothing of use.
  bool Parse(std::string_view text) {
    // Only the count is reset, not the vector: slots beyond count_ still hold fields of earlier,
    // longer lines, so go through Fields() and not fields_ itself.
    count_ = 0;
    depth_ = 0;
    object_ = false;
    duplicate_.clear();
    return nlohmann::json::sax_parse(text, this);
  }
  bool IsObject() const { return object_; }
  const std::string& Duplicate() const { return duplicate_; }
  std::span<const Field> Fields() const { return {fields_.data(), count_}; }
  const Field* Find(std::string_view key) const {
    for (const Field& f : Fields())
      if (f.key == key) return &f;
    return nullptr;
  }

  bool null() override { return Value(nlohmann::json::value_t::null); }
  bool boolean(bool) override { return Value(nlohmann::json::value_t::boolean); }
  // Integers and floats are both stored as number_float with their text, so later checks test one
  // type and a version written 1 or 1.0 compares equal.
  bool number_integer(number_integer_t v) override { return Number(static_cast<double>(v), std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<double>(v), std::to_string(v)); }
  bool number_float(number_float_t v, const string_t& written) override { return Number(v, written); }
  bool string(string_t& v) override {
    if (Top()) Current().text = std::move(v);
    return Value(nlohmann::json::value_t::string);
  }
  bool binary(binary_t&) override { return Value(nlohmann::json::value_t::binary); }
  bool start_object(std::size_t) override { return Open(nlohmann::json::value_t::object); }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return Open(nlohmann::json::value_t::array); }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& k) override {
    // Keys inside nested values are skipped; only those directly in the line's outer object become
    // fields.
    if (depth_ != 1 || !object_) return true;
    // A repeated name does not stop the parse. It is noted here, and Read reports it once the
    // whole line has proved to be valid JSON.
    for (const Field& f : Fields())
      if (f.key == k && duplicate_.empty()) duplicate_ = k;
    if (count_ == fields_.size()) fields_.emplace_back();
    Field& f = fields_[count_++];
    f.key = std::move(k);
    // The reused slot's number is not reset, so it may come from an earlier line: check the type
    // before reading it.
    f.type = nlohmann::json::value_t::null;
    f.text.clear();
    return true;
  }
  // Returning false makes sax_parse return false instead of throwing, and Read then reports the
  // line with its own message.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Whether a value now is a field's of the line's object.
  bool Top() const { return depth_ == 1 && object_ && count_ > 0; }
  Field& Current() { return fields_[count_ - 1]; }
  bool Value(nlohmann::json::value_t type) {
    if (Top()) Current().type = type;
    return true;
  }
  bool Number(double v, const std::string& written) {
    if (Top()) {
      Current().number = v;
      Current().text = written;
    }
    return Value(nlohmann::json::value_t::number_float);
  }
  bool Open(nlohmann::json::value_t type) {
    // Only the outermost value decides this. A bare number or text never gets here, so object_
    // stays false for it too.
    if (depth_ == 0) object_ = type == nlohmann::json::value_t::object;
    // Must run before depth_ grows, while Top() still sees the field that this nested value
    // belongs to.
    Value(type);
    // The lines hold no nesting; deeper than this they are damage (and the parser's stack stays small).
    return ++depth_ <= 32;
  }

  std::vector<Field> fields_;  // kept between lines, so their texts keep their memory
  std::size_t count_ = 0;
  int depth_ = 0;
  bool object_ = false;
  std::string duplicate_;
};

using Field = LineFields::Field;
using Type = nlohmann::json::value_t;

// Strictly pairs of hexadecimal digits: a recording is written by us, so anything else is damage.
std::vector<std::uint8_t> Bytes(std::string_view hex, const char* field, const LineError& fail) {
  // Unlike HexToBytes, which pads an odd count with a leading 0, this refuses it: a lost digit
  // would shift all the pairs after it.
  if (hex.size() % 2 != 0) fail(std::string("\"") + field + "\" has an odd number of hexadecimal digits");
  // Checked before the reserve below, so a damaged line cannot ask for a large allocation.
  if (hex.size() / 2 > DeviceRecording::kMaxBytes)
    fail(std::string("\"") + field + "\" holds more than " + std::to_string(DeviceRecording::kMaxBytes) + " bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) fail(std::string("\"") + field + "\" is not hexadecimal at \"" + std::string(hex.substr(i, 2)) + "\"");
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

std::vector<std::uint8_t> Bytes(const Field& value, const char* field, const LineError& fail) {
  if (value.type != Type::string) fail(std::string("\"") + field + "\" must be a text of hexadecimal digits");
  return Bytes(std::string_view(value.text), field, fail);
}

double Seconds(double s, const char* field, const LineError& fail) {
  // The isfinite test is needed beside the comparison because NaN < 0 is false.
  if (!std::isfinite(s) || s < 0) fail(std::string("\"") + field + "\" must be a finite number of seconds, at least 0");
  return s;
}

double Seconds(const LineFields& line, const char* field, const LineError& fail) {
  const Field* f = line.Find(field);
  if (!f) fail(std::string("missing \"") + field + "\"");
  if (f->type != Type::number_float) fail(std::string("\"") + field + "\" must be a number of seconds");
  return Seconds(f->number, field, fail);
}

std::string Text(const LineFields& line, const char* field, const LineError& fail) {
  const Field* f = line.Find(field);
  if (!f || f->type != Type::string || f->text.empty()) fail(std::string("\"") + field + "\" must be a non-empty text");
  return f->text;
}

// Read calls this after it has fetched the fields it needs, so a missing field is reported ahead
// of an unknown one.
void OnlyFields(const LineFields& line, std::initializer_list<std::string_view> known, const LineError& fail) {
  for (const Field& f : line.Fields())
    if (std::find(known.begin(), known.end(), f.key) == known.end()) fail("unknown field \"" + f.key + "\"");
}

// A field's value as JSON text, for the messages about the header.
std::string Shown(const Field* f) {
  // A header without a version is therefore reported as "unknown version null".
  if (!f) return "null";
  if (f->type == Type::number_float) return f->text;
  if (f->type == Type::string) return nlohmann::json(f->text).dump();
  return nlohmann::json(f->type == Type::object ? nlohmann::json::object()
                        : f->type == Type::array ? nlohmann::json::array()
                                                 : nlohmann::json())
      .dump();
}

std::string Number(double value) {
  char buffer[32];
  // 17 significant digits bring back exactly the same double when read. The price is longer text:
  // 0.1 is written as 0.10000000000000001. The longest result, such as a negative number with a
  // three-digit exponent, fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// A JSON number as the grammar spells it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view n) {
  // Each step moves i past one part of the number, and the text passes only if i reaches its end.
  // "007" stops after the first 0 and fails there; "1." fails because no digit follows the point.
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n.size() && n[i] >= '0' && n[i] <= '9') ++i;
    return i > from;
  };
  if (i < n.size() && n[i] == '-') ++i;
  if (i < n.size() && n[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < n.size() && n[i] == '.' && (++i, !digits())) return false;
  if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
    ++i;
    if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n.size();
}

// The line of a notification exactly as the recorder writes it, {"t":T,"sample":"HEX"}, read
// without the general parser (an hour of play is 432,000 of them). False for any other
// spelling, which the general parser then reads.
bool ReadPlainSample(std::string_view line, double& t, std::string_view& hex) {
  constexpr std::string_view open = "{\"t\":", middle = ",\"sample\":\"", close = "\"}";
  if (!line.starts_with(open) || !line.ends_with(close)) return false;
  // A number holds no comma, so the first one after the opening must end it.
  const std::size_t comma = line.find(',', open.size());
  if (comma == std::string_view::npos || line.substr(comma, middle.size()) != middle) return false;
  const std::string_view number = line.substr(open.size(), comma - open.size());
  const std::size_t from = comma + middle.size();
  // In {"t":1,"sample":"} one quote serves as both the opening and the closing one. The length
  // computed below would then wrap around under zero.
  if (from > line.size() - close.size()) return false;
  hex = line.substr(from, line.size() - close.size() - from);
  // An odd count of digits still passes here; Bytes refuses it later. The view points into the
  // line, so it lasts only as long as the line does.
  for (char c : hex)
    if (HexDigit(c) < 0) return false;
  // Keeps both ways of reading equally strict: a spelling such as +1 or 01 goes on to the general
  // parser, which refuses it.
  if (!IsJsonNumber(number)) return false;
  // Through the engine's parser: the browser build's libc++ has no floating-point from_chars.
  return engine::ParseDoubleText(number, t);
}

// Hands out the lines of a stream, read in large pieces; a line longer than the limit is
// refused before it is in memory whole.
class LineReader {
 public:
  LineReader(std::istream& in, const std::string& file) : in_(in), file_(file) {}

  // The next line without its end ("\n", "\r\n"); false at the end of the stream.
  bool Next(std::string_view& line) {
    // How much of the unfinished line has been searched already, counted from its start, so it
    // stays right when Fill moves the bytes. Each pass then searches only the new piece.
    std::size_t scanned = 0;
    while (true) {
      // Taken anew on each pass, since Fill can move the bytes or reallocate the buffer.
      const char* start = buffer_.data() + begin_;
      const std::size_t have = end_ - begin_;
      const void* newline = have > scanned ? std::memchr(start + scanned, '\n', have - scanned) : nullptr;
      // At the end of the stream, a last line without a newline is still handed out.
      if (newline || (eof_ && have > 0)) {
        const std::size_t length = newline ? static_cast<const char*>(newline) - start : have;
        if (length > DeviceRecording::kMaxLineLength) TooLong();
        begin_ += newline ? length + 1 : length;
        ++number_;
        // The view points into buffer_ and holds only until the next call, which may refill it.
        line = std::string_view(start, length);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
      }
      if (eof_) return false;
      // Stopping before another Fill keeps the buffer within kMaxLineLength + kPiece bytes.
      if (have > DeviceRecording::kMaxLineLength) TooLong();
      scanned = have;
      Fill();
    }
  }
  std::size_t number() const { return number_; }

 private:
  [[noreturn]] void TooLong() const {
    // number_ counts the lines already handed out, so the one that is too long is the next.
    LineError(file_, number_ + 1)("longer than " + std::to_string(DeviceRecording::kMaxLineLength) + " characters");
  }
  void Fill() {
    // What is left of the last piece moves to the front, then the next piece follows it.
    if (end_ > begin_) std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() - end_ < kPiece) buffer_.resize(end_ + kPiece);
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(kPiece));
    const auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    // A stream read comes back short only at its end or on a failure; either way nothing more will
    // follow.
    if (got < kPiece) eof_ = true;
  }

  static constexpr std::size_t kPiece = 1 << 20;
  std::istream& in_;
  // A reference, so the name given to the constructor must outlive the reader.
  const std::string& file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0, number_ = 0;
  bool eof_ = false;
};

}  // namespace

DeviceRecording DeviceRecording::Read(std::istream& in, const std::string& file) {
  DeviceRecording recording;
  LineReader lines(in, file);
  LineFields line;
  std::string_view text;
  bool header = false;
  double last = 0;
  while (lines.Next(text)) {
    const LineError fail(file, lines.number());
    double plainTime = 0;
    std::string_view plainHex;
    // Not tried before the header has been read, so the first line always gets the full parse and
    // the format check.
    const bool plain = header && ReadPlainSample(text, plainTime, plainHex);
    if (!plain) {
      if (text.find_first_not_of(" \t") == std::string_view::npos) fail("empty line");
      if (!line.Parse(text)) fail("not valid JSON");
      if (!line.IsObject()) fail("expected a JSON object");
      if (!line.Duplicate().empty()) fail("the field \"" + line.Duplicate() + "\" is given twice");
    }

    if (!header) {
      const Field* format = line.Find("format");
      if (!format || format->type != Type::string || format->text != kFormat)
        fail(std::string("not a device recording: the first line must have \"format\": \"") + kFormat + "\"");
      const Field* version = line.Find("version");
      if (!version || version->type != Type::number_float || version->number != kVersion)
        fail("unknown version " + Shown(version) + " (this game reads version " + std::to_string(kVersion) + ")");
      recording.streamStart = Seconds(line, "streamStart", fail);
      OnlyFields(line, {"format", "version", "streamStart"}, fail);
      header = true;
      continue;
    }

    // Tested before the event is added, so exactly kMaxEvents events are still accepted.
    if (recording.events.size() == kMaxEvents)
      fail("more than " + std::to_string(kMaxEvents) + " events (an hour of play holds fewer)");
    RecordedEvent event;
    event.t = plain ? Seconds(plainTime, "t", fail) : Seconds(line, "t", fail);
    // Equal times are allowed, as several events may share one clock reading.
    if (event.t < last) fail("time " + Number(event.t) + " is before the previous line's " + Number(last));
    last = event.t;
    if (plain) {
      // The kind is not set on this path, which relies on a new RecordedEvent being a Sample.
      event.bytes = Bytes(plainHex, "sample", fail);
      recording.events.push_back(std::move(event));
      continue;
    }
    const Field* sample = line.Find("sample");
    const Field* write = line.Find("write");
    // The two negations are equal when both fields are present or both are missing.
    if (!sample == !write) fail("expected exactly one of \"sample\" and \"write\"");
    if (sample) {
      event.kind = RecordedEvent::Kind::Sample;
      event.bytes = Bytes(*sample, "sample", fail);
      OnlyFields(line, {"t", "sample"}, fail);
    } else {
      event.kind = RecordedEvent::Kind::Write;
      event.bytes = Bytes(*write, "write", fail);
      // A write must carry bytes, whereas a sample with an empty text is accepted.
      if (event.bytes.empty()) fail("\"write\" holds no bytes");
      event.service = Text(line, "service", fail);
      event.characteristic = Text(line, "characteristic", fail);
      OnlyFields(line, {"t", "write", "service", "characteristic"}, fail);
    }
    recording.events.push_back(std::move(event));
  }
  // Reached only when there were no lines at all, because a first line either sets header or
  // throws. No line was counted, hence the fixed 1.
  if (!header) LineError(file, 1)("empty file: expected the header line");
  return recording;
}

DeviceRecording DeviceRecording::ReadFile(const std::string& path) {
  // Binary mode leaves line ends as they are; LineReader strips the "\r" itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw engine::InvalidOperationError(path + ": cannot open the recording");
  return Read(in, path);
}

// trunc empties an existing file at this path as soon as the recorder is created.
DeviceRecorder::DeviceRecorder(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw engine::InvalidOperationError(path + ": cannot write the recording");
}

void DeviceRecorder::Begin(double now) {
  // The first call of any kind fixes the time origin, and later ones change nothing. If a write
  // comes before StreamStarted, time 0 is that write.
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
  // Cut to the limit that Bytes enforces, so a long notification loses its tail instead of making
  // the recording unreadable.
  const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), DeviceRecording::kMaxBytes));
  // max: the clock never goes back, but a rounding of the difference must not either.
  last_ = std::max(last_, now - streamStart_);
  // ReadPlainSample expects exactly this spelling, such as {"t":0.5,"sample":"01FF"}. With another
  // spacing or field order, samples would still load but would all take the slower general parser.
  Line("{\"t\":" + Number(last_) + ",\"sample\":\"" + quorvel_wire::BytesToHex(kept.data(), kept.size()) + "\"}");
}

void DeviceRecorder::Write(double now, const std::string& service, const std::string& characteristic,
                           std::span<const std::uint8_t> bytes) {
  // Read refuses a write without bytes. Returning before Begin also keeps such a call from setting
  // the time origin.
  if (bytes.empty()) return;
  Begin(now);
  const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), DeviceRecording::kMaxBytes));
  last_ = std::max(last_, now - streamStart_);
  nlohmann::json line{{"t", last_},
                      {"write", quorvel_wire::BytesToHex(kept.data(), kept.size())},
                      {"service", service},
                      {"characteristic", characteristic}};
  // With -1 the object stays on one line, as the format needs. The replace handler swaps invalid
  // UTF-8 in the two ids for a replacement character, where dump would otherwise throw.
  Line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void DeviceRecorder::Line(const std::string& text) {
  out_ << text << '\n';
  // Flushed after each line, so the lines so far have left the program's buffer if it ends
  // abruptly.
  out_.flush();
}

}  // namespace game
