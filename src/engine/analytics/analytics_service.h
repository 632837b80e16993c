#pragma once
// The analytics service the game reports to: named custom events with a small
// dictionary of int and bool values, queued by the service and written out at Flush.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace engine {

class Engine;

enum class AnalyticsResult : std::int32_t {
  Ok = 0,
  NotEnabled = 1,         // the event was switched off with EnableCustomEvent(name, false)
  AnalyticsDisabled = 2,  // no service runs (--analytics none)
  InvalidName = 3,        // empty, too long, or not printable
  TooManyParameters = 4,
  QueueFull = 5,          // too many events sent since the last flush
  StorageError = 6,       // the events could not be written; they stay queued
};
// "Ok", "NotEnabled", ...: the text the log shows.
const char* ToString(AnalyticsResult result);

// One value of an event's dictionary.
struct AnalyticsValue {
  enum class Kind : std::uint8_t { Int, Bool } kind = Kind::Int;
  std::int32_t value = 0;
};

// The dictionary sent with an event: up to kMaxEntries keys in the order they were
// added. Keys are copied in, so building one allocates nothing (the game builds the
// counters dictionary every frame).
class AnalyticsParameters {
 public:
  static constexpr std::size_t kMaxEntries = 8;
  static constexpr std::size_t kMaxKeyLength = 31;

  struct Entry {
    std::array<char, kMaxKeyLength + 1> key{};
    std::uint8_t keyLength = 0;
    AnalyticsValue value;
    std::string_view Key() const { return {key.data(), keyLength}; }
  };

  // Adds the key, or replaces its value. False (and nothing changes) for a full
  // dictionary or a key that is empty, too long, or not made of letters, digits and '_'.
  bool Set(std::string_view key, std::int32_t value) { return Put(key, {AnalyticsValue::Kind::Int, value}); }
  bool Set(std::string_view key, bool value) {
    return Put(key, {AnalyticsValue::Kind::Bool, value ? 1 : 0});
  }
  const AnalyticsValue* Get(std::string_view key) const;

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  void Clear() {
    size_ = 0;
    overflowed_ = false;
  }
  const Entry* begin() const { return entries_.data(); }
  const Entry* end() const { return entries_.data() + size_; }
  // True when a Set was refused since the last Clear (the event then goes out as TooManyParameters).
  bool Overflowed() const { return overflowed_; }

  static bool ValidKey(std::string_view key);

 private:
  bool Put(std::string_view key, AnalyticsValue value);
  std::array<Entry, kMaxEntries> entries_{};
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// Event names: 1 to kMaxEventNameLength printable ASCII characters.
constexpr std::size_t kMaxEventNameLength = 100;
bool ValidEventName(std::string_view name);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  // Events are enabled unless switched off here.
  virtual AnalyticsResult EnableCustomEvent(std::string_view name, bool enabled = true) = 0;
  // Queues the event with a copy of its dictionary.
  virtual AnalyticsResult SendCustomEvent(std::string_view name, const AnalyticsParameters& parameters) = 0;
  // Writes out what is queued; with nothing queued it does no work at all.
  virtual AnalyticsResult Flush() = 0;
  // Called by the engine at the end of every frame: a service that keeps what was sent
  // writes it here, so a killed process loses at most the frame it was in.
  virtual void FrameEnded() {}
  // One line for the log: "SQLite store at /home/.../analytics.db".
  virtual std::string_view Description() const = 0;
};

// No service: every call answers AnalyticsDisabled.
class NullAnalyticsService : public AnalyticsService {
 public:
  AnalyticsResult EnableCustomEvent(std::string_view, bool) override { return AnalyticsResult::AnalyticsDisabled; }
  AnalyticsResult SendCustomEvent(std::string_view, const AnalyticsParameters&) override {
    return AnalyticsResult::AnalyticsDisabled;
  }
  AnalyticsResult Flush() override { return AnalyticsResult::AnalyticsDisabled; }
  std::string_view Description() const override { return "none"; }
};

// The engine's analytics service, or a null one when none is installed, so no caller checks.
AnalyticsService& Analytics(Engine& engine);
void InstallAnalytics(Engine& engine, std::shared_ptr<AnalyticsService> service);

}  // namespace engine
