#pragma once
// What the squeeze detector learns of the hand beside the jumps, in plain arithmetic (no
// engine): the rest level followed while the hand rests (force sensors creep after a
// connect and over minutes of use), each squeeze's peak and hold, and the rises that
// passed the release threshold but turned back before the squeeze threshold.
//
// The detector hands over every smoothed level (cheap: a few comparisons) and, once a
// frame, the real time that passed, in which the rest level moves.
#include <cmath>
#include <utility>

namespace game {

struct HandFollowSettings {
  float followSeconds = 20;     // time constant of following the rest level; 0: no following
  float boundShare = 0.35f;     // of the calibrated span: the farthest the rest level is followed
  float steadyShare = 0.04f;    // of the span: a level within this band ...
  float steadySeconds = 0.25f;  // ... for this long is steady
  float nearMissSeconds = 1.5f; // a rise past the release threshold that falls back within this long
};

class HandFollower {
 public:
  enum class Frame { Nothing, PastBound, Remeasured };

  HandFollowSettings settings;

  // A new calibration (or the stored one at start): following starts again from it.
  void Calibrate(float relaxed, float clenched) {
    relaxed_ = relaxed;
    span_ = clenched - relaxed;
    offset_ = 0;
    stopped_ = false;
    active_ = span_ > 0;
  }
  // No calibration of the player's: the scene's thresholds say nothing of where this
  // hand rests, so nothing is followed.
  void Uncalibrate() {
    Calibrate(0, 0);
    remeasure_ = false;
  }
  bool Active() const { return active_; }
  std::pair<float, float> Calibrated() const { return {relaxed_, relaxed_ + span_}; }
  // How far the rest level has been followed from the calibrated one, raw units.
  float Offset() const { return offset_; }
  float Rest() const { return relaxed_ + offset_; }
  float Span() const { return span_; }
  bool Stopped() const { return stopped_; }
  // The farthest the offset went this run (signed), for the history.
  float FarthestOffset() const { return farthest_; }
  void ResetFarthest() { farthest_ = 0; }
  // After a reconnect nothing counts until the rest level is measured again.
  void LinkLost() {
    remeasure_ = active_ && settings.followSeconds > 0;
    rising_ = false;
    // Only levels from after the loss tell where the hand rests now.
    last_ = -1;
    bandLow_ = 1;
    bandHigh_ = 0;
  }
  bool Remeasuring() const { return remeasure_; }

  // Every sample's smoothed level (negative while the windows fill), at real time `now`.
  void Level(float level, double now) {
    if (level < 0) return;
    last_ = level;
    if (level < bandLow_ || level > bandHigh_) {
      // Out of the band: a new band starts around this level.
      const float half = 0.5f * settings.steadyShare * span_;
      bandLow_ = level - half;
      bandHigh_ = level + half;
      bandSince_ = now;
    }
  }
  // A level while released, against the release threshold; true for a near miss.
  bool Released(float level, float releaseThreshold, double now) {
    if (level < 0) return false;
    if (!rising_) {
      if (level >= releaseThreshold) {
        rising_ = true;
        riseAt_ = now;
      }
      return false;
    }
    if (level > 0 && level < releaseThreshold) {
      rising_ = false;
      return now - riseAt_ <= settings.nearMissSeconds;
    }
    return false;
  }
  void SqueezeStarted(float) { rising_ = false; }
  // A peak (raw units) as a share of the span above the rest level.
  float ShareOf(float peak) const { return span_ > 0 ? (peak - Rest()) / span_ : 0; }

  // Once a frame, `dt` real seconds on, with the detector's state.
  Frame Step(double now, double dt, bool squeezing, float squeezeThreshold) {
    if (!active_) return Frame::Nothing;
    const bool steady = last_ >= 0 && now - bandSince_ >= settings.steadySeconds;
    if (remeasure_) {
      // A squeeze held across the loss is no rest level: wait for its release.
      if (!steady || last_ >= squeezeThreshold) return Frame::Nothing;
      remeasure_ = false;
      return Move(last_ - relaxed_) ? Frame::Remeasured : Frame::PastBound;
    }
    // A rise that has stayed up longer than a near miss lasts, steady, is the rest level creeping.
    const bool rising = rising_ && now - riseAt_ <= settings.nearMissSeconds;
    if (squeezing || rising || !steady || stopped_ || settings.followSeconds <= 0) return Frame::Nothing;
    const float a = static_cast<float>(1 - std::exp(-dt / settings.followSeconds));
    return Move(offset_ + (last_ - Rest()) * a) ? Frame::Nothing : Frame::PastBound;
  }

 private:
  // Takes a new offset within the bound; past it, following stops (false).
  bool Move(float offset) {
    const float bound = settings.boundShare * span_;
    if (std::fabs(offset) > bound) {
      offset_ = offset > 0 ? bound : -bound;
      stopped_ = true;
    } else {
      offset_ = offset;
    }
    if (std::fabs(offset_) > std::fabs(farthest_)) farthest_ = offset_;
    return !stopped_;
  }

  float relaxed_ = 0, span_ = 0, offset_ = 0, farthest_ = 0;
  bool active_ = false, stopped_ = false, remeasure_ = false, rising_ = false;
  float last_ = -1;
  float bandLow_ = 1, bandHigh_ = 0;  // empty: the first level starts a band
  double bandSince_ = 0, riseAt_ = 0;
};

}  // namespace game
