/*
 * Checks custom events, stamps them with the time and holds them in a bounded queue until Flush
 * passes them as one span to the subclass's Write. The engine's end-of-frame call also flushes, so
 * the queue normally spans one frame and grows over several only while writes fail.
 */
#include "engine/analytics/queued_analytics.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/engine.h"

namespace engine {

QueuedAnalyticsService::QueuedAnalyticsService(Clock clock, std::size_t queueLimit)
    : clock_(std::move(clock)), limit_(queueLimit) {}

std::int64_t QueuedAnalyticsService::Now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

AnalyticsResult QueuedAnalyticsService::EnableCustomEvent(std::string_view name, bool enabled) {
  if (!ValidEventName(name)) return AnalyticsResult::InvalidName;
  auto it = std::find(disabled_.begin(), disabled_.end(), name);
  if (enabled && it != disabled_.end()) disabled_.erase(it);
  if (!enabled && it == disabled_.end()) disabled_.emplace_back(name);
  return AnalyticsResult::Ok;
}

AnalyticsResult QueuedAnalyticsService::SendCustomEvent(std::string_view name, const AnalyticsParameters& parameters) {
  // Must come before the copy below: a valid name has at most 100 characters, which fits both the
  // slot's array and the one-byte length.
  if (!ValidEventName(name)) return AnalyticsResult::InvalidName;
  if (parameters.Overflowed()) return AnalyticsResult::TooManyParameters;
  for (const std::string& off : disabled_)
    if (off == name) return AnalyticsResult::NotEnabled;
  if (queued_ >= limit_) return AnalyticsResult::QueueFull;
  // queue_.size() counts the slots ever made, queued_ those in use. After a flush of 5 events the
  // next 5 sends reuse slots 0 to 4.
  if (queued_ == queue_.size()) queue_.emplace_back();
  QueuedAnalyticsEvent& e = queue_[queued_++];
  std::memcpy(e.name.data(), name.data(), name.size());
  e.nameLength = static_cast<std::uint8_t>(name.size());
  e.parameters = parameters;
  e.sentAtMs = Now();
  return AnalyticsResult::Ok;
}

AnalyticsResult QueuedAnalyticsService::Flush() {
  if (queued_ == 0) return AnalyticsResult::Ok;
  const AnalyticsResult result = Write(std::span<const QueuedAnalyticsEvent>(queue_.data(), queued_));
  // On failure the count stays, so the next flush offers the same events again, followed by newer
  // ones.
  if (result == AnalyticsResult::Ok) queued_ = 0;
  return result;
}

AnalyticsResult TraceAnalyticsService::Write(std::span<const QueuedAnalyticsEvent> events) {
  engine_.Trace("analyticsFlush", {{"events", static_cast<long long>(events.size())}});
  return AnalyticsResult::Ok;
}

}  // namespace engine
