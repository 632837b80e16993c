#pragma once
// The waits between attempts to win back a lost link: the first wait, doubled after every
// attempt that fails, never longer than the limit (1, 2, 4, 8, 16, 30, 30 ... s by default).
#include <algorithm>

namespace game {

class ReconnectBackoff {
 public:
  ReconnectBackoff() = default;
  ReconnectBackoff(double first, double limit) : first_(first), limit_(limit), next_(first) {}

  double first() const { return first_; }
  double limit() const { return limit_; }
  // Waits above 0 with a limit not below the first; other values are refused (false) and
  // the waits stay as they were.
  bool Configure(double first, double limit) {
    if (!(first > 0) || !(limit >= first) || limit > kLongestWait) return false;
    first_ = first;
    limit_ = limit;
    return true;
  }

  // Back to the first wait (the link was won back, or a new loss begins).
  void Reset() {
    next_ = first_;
    attempts_ = 0;
  }
  // The wait before the next attempt; each call stands for one more attempt.
  double Next() {
    const double wait = std::min(next_, limit_);
    ++attempts_;
    // Once at the limit it stays there: no doubling towards infinity.
    next_ = std::min(next_ * 2, limit_);
    return wait;
  }
  // Attempts scheduled since the last Reset.
  int attempts() const { return attempts_; }

  // A day: beyond it a "wait" is a setting gone wrong, not a backoff.
  static constexpr double kLongestWait = 86400;

 private:
  double first_ = 1;
  double limit_ = 30;
  double next_ = 1;
  int attempts_ = 0;
};

}  // namespace game
