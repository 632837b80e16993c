/*
 * Keeps an event's key-value dictionary in a fixed array, checks event names and finds the
 * engine's analytics service. The game fills the dictionary through Put and sends it to whatever
 * Analytics returns. A refused key is remembered in the dictionary, so the failure surfaces when
 * the event is sent.
 */
#include "engine/analytics/analytics_service.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"

namespace engine {

const char* ToString(AnalyticsResult result) {
  switch (result) {
    case AnalyticsResult::Ok: return "Ok";
    case AnalyticsResult::NotEnabled: return "NotEnabled";
    case AnalyticsResult::AnalyticsDisabled: return "AnalyticsDisabled";
    case AnalyticsResult::InvalidName: return "InvalidName";
    case AnalyticsResult::TooManyParameters: return "TooManyParameters";
    case AnalyticsResult::QueueFull: return "QueueFull";
    case AnalyticsResult::StorageError: return "StorageError";
  }
  return "Unknown";
}

bool AnalyticsParameters::ValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool AnalyticsParameters::Put(std::string_view key, AnalyticsValue value) {
  if (!ValidKey(key)) {
    overflowed_ = true;
    return false;
  }
  // Searched before the size check, so an existing key can still get a new value when all 8 slots
  // are taken.
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries_[i].Key() == key) {
      entries_[i].value = value;
      return true;
    }
  }
  if (size_ == kMaxEntries) {
    overflowed_ = true;
    return false;
  }
  Entry& e = entries_[size_++];
  // ValidKey has limited the key to 31 characters, so the key and its terminator fit the 32-byte
  // array.
  std::memcpy(e.key.data(), key.data(), key.size());
  e.key[key.size()] = '\0';  // the key doubles as a C string (trace field names)
  e.keyLength = static_cast<std::uint8_t>(key.size());
  e.value = value;
  return true;
}

const AnalyticsValue* AnalyticsParameters::Get(std::string_view key) const {
  for (std::size_t i = 0; i < size_; ++i)
    if (entries_[i].Key() == key) return &entries_[i].value;
  return nullptr;
}

bool ValidEventName(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventNameLength) return false;
  // Bytes of multi-byte UTF-8 characters fail here whether char is signed (below 0x20) or unsigned
  // (above 0x7f).
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

AnalyticsService& Analytics(Engine& engine) {
  // Shared by engines without a service; it holds no state of its own.
  static NullAnalyticsService none;
  AnalyticsService* service = engine.GetService<AnalyticsService>();
  return service ? *service : none;
}

void InstallAnalytics(Engine& engine, std::shared_ptr<AnalyticsService> service) {
  engine.SetService<AnalyticsService>(std::move(service));
}

}  // namespace engine
