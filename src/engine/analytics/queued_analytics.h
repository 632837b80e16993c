#pragma once
// The part every real analytics service shares: switched-off events, checks of names
// and dictionaries, and a bounded queue that Flush hands to the service's writer.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analytics/analytics_service.h"

namespace engine {

struct QueuedAnalyticsEvent {
  std::array<char, kMaxEventNameLength + 1> name{};
  std::uint8_t nameLength = 0;
  AnalyticsParameters parameters;
  std::int64_t sentAtMs = 0;  // Unix time in milliseconds, from the service's clock
  std::string_view Name() const { return {name.data(), nameLength}; }
};

class QueuedAnalyticsService : public AnalyticsService {
 public:
  // Unix time in milliseconds; the system clock unless a test gives its own.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::size_t kDefaultQueueLimit = 16384;

  explicit QueuedAnalyticsService(Clock clock = {}, std::size_t queueLimit = kDefaultQueueLimit);

  AnalyticsResult EnableCustomEvent(std::string_view name, bool enabled = true) override;
  AnalyticsResult SendCustomEvent(std::string_view name, const AnalyticsParameters& parameters) override;
  AnalyticsResult Flush() override;
  void FrameEnded() override { Flush(); }

  std::size_t Queued() const { return queued_; }
  std::int64_t Now() const;

 protected:
  // Writes the events, all or none. On failure they stay queued for the next flush.
  virtual AnalyticsResult Write(std::span<const QueuedAnalyticsEvent> events) = 0;

 private:
  Clock clock_;
  std::size_t limit_;
  std::vector<std::string> disabled_;
  // Slots are kept between flushes, so sending allocates only while the queue grows.
  std::vector<QueuedAnalyticsEvent> queue_;
  std::size_t queued_ = 0;
};

// The headless service: events are checked and queued like the store's, and each flush
// that had events puts an "analyticsFlush" record with their count in the trace.
class TraceAnalyticsService : public QueuedAnalyticsService {
 public:
  explicit TraceAnalyticsService(Engine& engine, Clock clock = {}) : QueuedAnalyticsService(std::move(clock)), engine_(engine) {}
  std::string_view Description() const override { return "the trace"; }

 protected:
  AnalyticsResult Write(std::span<const QueuedAnalyticsEvent> events) override;

 private:
  Engine& engine_;
};

}  // namespace engine
