#pragma once
// Reports a run of like problems without flooding the log: the first at once, then how many
// more came, at most once a second, with the last one's text.
#include <functional>
#include <string>

namespace game {

class RepeatReport {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // `what` names one item in the count line ("notification" -> "Dropped 3 more notifications").
  explicit RepeatReport(std::string what) : what_(std::move(what)) {}

  // One more problem at `now` (seconds).
  void Add(double now, const std::string& message, const Sink& sink) {
    if (!reported_ || (pending_ == 0 && now - reportedAt_ >= kInterval)) {
      reported_ = true;
      reportedAt_ = now;
      sink(message);
      return;
    }
    ++pending_;
    last_ = message;
    Flush(now, sink);
  }
  // Reports the count once a second has passed since the last report; call it every frame.
  void Flush(double now, const Sink& sink) {
    if (pending_ == 0 || now - reportedAt_ < kInterval) return;
    const int n = pending_;
    pending_ = 0;
    reportedAt_ = now;
    sink("Dropped " + std::to_string(n) + " more " + what_ + (n == 1 ? "" : "s") +
         " since the last report; the last: " + last_);
  }

 private:
  static constexpr double kInterval = 1.0;
  std::string what_;
  bool reported_ = false;
  double reportedAt_ = 0;
  int pending_ = 0;
  std::string last_;
};

}  // namespace game
