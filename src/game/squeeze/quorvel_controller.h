#pragma once
// The squeeze detector: smooths the device's two force readings and raises squeeze-started
// and squeeze-ended (with the squeeze's peak level); keeps the calibrated thresholds; and
// drives the device's motor on the player's jumps and eats. It listens to the transport
// below it (the device connection) and to the player's events; it calls nothing above it.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/core/object_life.h"
#include "engine/scene/component.h"
#include "game/device/quorvel/quorvel_data.h"
#include "game/squeeze/hand_follower.h"
#include "game/player/i_squeeze_input.h"
#include "game/player/jump_controller.h"
#include "game/player/player.h"

namespace game {

class QuorvelAdapter;

// The smoothing windows of the two force sensors: the last `limit` readings of each and
// their sums. The two always take their samples together, so they share one ring, sized
// when the limit is set: adding a sample allocates nothing.
class SampleWindows {
 public:
  // Keeps the newest samples up to `limit` (at least 1); allocates only when the room grows.
  void SetLimit(int limit);
  int Limit() const { return limit_; }
  void Clear() {
    next_ = 0;
    count_ = 0;
    fsr1Sum_ = fsr2Sum_ = 0;
  }
  // Appends one sample of each sensor; the oldest go once the windows hold `Limit()`.
  void Add(std::uint16_t fsr1, std::uint16_t fsr2) {
    Pair& slot = ring_[static_cast<std::size_t>(next_)];
    if (count_ == limit_) {
      fsr1Sum_ -= slot.fsr1;
      fsr2Sum_ -= slot.fsr2;
    } else {
      ++count_;
    }
    slot = {fsr1, fsr2};
    fsr1Sum_ += fsr1;
    fsr2Sum_ += fsr2;
    if (++next_ == limit_) next_ = 0;
  }
  bool Full() const { return count_ == limit_; }
  int Count() const { return count_; }
  std::int64_t Fsr1Sum() const { return fsr1Sum_; }
  std::int64_t Fsr2Sum() const { return fsr2Sum_; }

 private:
  struct Pair {
    std::uint16_t fsr1, fsr2;
  };
  std::vector<Pair> ring_;
  int limit_ = 0;
  int next_ = 0;  // where the next sample goes: the oldest one once the windows are full
  int count_ = 0;
  std::int64_t fsr1Sum_ = 0;
  std::int64_t fsr2Sum_ = 0;
};

class QuorvelController : public engine::Component, public ISqueezeInput {
 public:
  QuorvelController();
  ~QuorvelController() override;

  // Settings. Motor speeds are 0..100; times are seconds of real time.
  int vibrateSpeedEat = 50;
  float vibrateTimeEat = 0.5f;
  int vibrateSpeedJump = 25;
  float vibrateTimeJump = 0.25f;
  int vibrateSpeedDoubleJump = 75;
  float vibrateTimeDoubleJump = 0.25f;
  int vibrateSpeedFly = 10;
  float vibrateTimeFly = 1.0f;
  int vibrateSpeedOff = 0;
  float vibrateTimeRemaining = 0;
  // Levels in raw sensor units.
  float squeezeThreshold = 35000;
  float releaseThreshold = 30000;
  int timesToSum = 5;
  float squeezeProportion = 0.75f;
  float releaseProportion = 0.25f;
  float minimumThreshold = 10000;
  float maximumThreshold = 40000;

  std::string releaseThresholdKey = "releaseThreshold";
  std::string squeezeThresholdKey = "squeezeThreshold";
  // The calibrated levels, stored beside the thresholds so that they round-trip: levels
  // taken back from the thresholds would move closer together at every scene load.
  std::string relaxedLevelKey = "relaxedLevel";
  std::string clenchedLevelKey = "clenchedLevel";
  // Following the rest level, near misses: see HandFollowSettings.
  HandFollowSettings follow;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;
  void Update() override;
  void Destroyed() override;

  // Takes a scene: empty windows, the stored thresholds, and the vibration listening to this
  // scene's player. Run by the detector itself at its start, and for each reloaded scene by
  // that scene's own copy of the detector before it removes itself.
  void Initialize();

  using SqueezeEndedList = engine::CallbackList<float>;
  [[nodiscard]] SqueezeStartedList::Subscription SubscribeSqueezeStarted(const engine::Component& owner,
                                                                         std::function<void()> handler) override;
  // Called once per squeeze when it ends (released, or its link lost), with the highest
  // smoothed level from its start on, in raw sensor units. Tied to the owner's life.
  [[nodiscard]] SqueezeEndedList::Subscription SubscribeSqueezeEnded(const engine::Component& owner,
                                                                     std::function<void(float peak)> handler);

  // What the hand does beside the jumps. A squeeze's end: its peak (raw units and share of
  // the calibrated span above the rest level) and the seconds it was held.
  using EffortList = engine::CallbackList<float, float, double>;
  using HandList = engine::CallbackList<>;
  [[nodiscard]] EffortList::Subscription SubscribeSqueezeEffort(const engine::Component& owner,
                                                               std::function<void(float, float, double)> fn) {
    return effortDelegates_.Subscribe(owner.life(), std::move(fn));
  }
  // A rise past the release threshold that turned back before the squeeze threshold.
  [[nodiscard]] HandList::Subscription SubscribeNearMiss(const engine::Component& owner, std::function<void()> fn) {
    return nearMissDelegates_.Subscribe(owner.life(), std::move(fn));
  }
  // The rest level moved further than it is followed: following stops until a calibration.
  [[nodiscard]] HandList::Subscription SubscribeDriftPastBound(const engine::Component& owner,
                                                              std::function<void()> fn) {
    return driftDelegates_.Subscribe(owner.life(), std::move(fn));
  }

  // Vibration feedback; a new call replaces a running vibration.
  void StartEat();
  void StartJump();
  void StartDoubleJump();
  void StartFly();

  // Calibration, in percent between minimumThreshold (0) and maximumThreshold (100).
  float CalibrateReleaseThreshold();
  float CalibrateSqueezeThreshold();
  std::pair<float, float> GetThresholds() const;
  void SetThresholds(float relaxedPercent, float clenchedPercent);
  void UpdateThresholds();

  // Every delivered sample goes through here; squeeze-started and squeeze-ended are raised
  // inside this call.
  void OnSensorSample(const QuorvelData& sample) {
    // Until the detector has taken its first scene there are no windows to add to; such a
    // sample is dropped.
    if (!windowsReady_) return;
    if (timesToSum != windowsSizedFor_) SizeWindows();
    samples_.Add(sample.fsr1, sample.fsr2);
    const float level = Level();
    // The frame's real time, taken once a frame: the samples of a frame share it.
    const double now = frameTime_;
    hand_.Level(level, now);
    if (squeezing_) {
      if (level > 0 && level < releaseThreshold)
        Release();
      else if (level > peak_)
        peak_ = level;
    } else if (level >= squeezeThreshold && !hand_.Remeasuring()) {
      Squeeze(level);
    } else if (hand_.Released(level, releaseThreshold, now)) {
      NearMiss();
    }
  }
  // The device's link was lost: the squeeze under way ends with it, and the next squeeze
  // counts only after the returning samples show a release, so a squeeze held across the
  // loss (or the stale samples of one begun before it) never jumps when the link is back.
  void ReleaseSqueeze();

  float LevelToPercent(float level) const;
  // The current smoothed level, without adding a sample (hugely negative while a window is short).
  float CurrentLevel();

  bool squeezing() const { return squeezing_; }
  const HandFollower& hand() const { return hand_; }
  // The relaxed level as it is followed now (the calibrated one plus the drift followed).
  float restLevel() const { return hand_.Rest(); }
  // The peak so far of the squeeze under way (one that started and has not ended); 0 without one.
  float squeezePeak() const { return squeezeUnderWay_ ? peak_ : 0; }
  float clenchedLevel() const { return clenchedLevel_; }
  float relaxedLevel() const { return relaxedLevel_; }
  QuorvelAdapter* connection() const;
  // True once the detector has taken a scene and set up its windows.
  bool Initialized() const { return windowsReady_; }

  static constexpr float kTooFewSamples = std::numeric_limits<float>::lowest();

 private:
  // The mean of the two windows' means; each counts as kTooFewSamples while it is short.
  float Level() const {
    if (!samples_.Full()) return (kTooFewSamples + kTooFewSamples) * 0.5f;
    const float n = static_cast<float>(samples_.Count());
    return (static_cast<float>(samples_.Fsr1Sum()) / n + static_cast<float>(samples_.Fsr2Sum()) / n) * 0.5f;
  }
  // Takes a changed timesToSum into the windows, keeping their newest values.
  void SizeWindows();
  void Squeeze(float level);
  void Release();
  // Raises squeeze-ended for a squeeze under way.
  void EndSqueeze();
  void ResetSamples();
  float PercentToLevel(float percent) const;
  void Vibrate(float seconds, int speed);
  int WindowLimit() const { return timesToSum < 1 ? 1 : timesToSum; }
  double RealTime() const;
  // Once a frame: the rest level followed, and the thresholds moved with it.
  void FollowHand();
  // The thresholds carry the followed drift on top of what was calibrated and stored.
  void ApplyDrift();
  void FollowFrom();
  void NearMiss();

  engine::Ref<QuorvelAdapter> connection_;
  // The real time up to which vibrateTimeRemaining has been counted down.
  double vibrateCountedTo_ = 0;
  static constexpr float kVibrationSlack = 1e-6f;
  SampleWindows samples_;  // fsr1Samples and fsr2Samples
  bool windowsReady_ = false;
  int windowsSizedFor_ = 0;  // the timesToSum the windows were sized for
  // The detector's state: true from a squeeze until the release (also after a lost link,
  // so that the returning samples must show a release first).
  bool squeezing_ = false;
  // A squeeze started and has not ended yet; its highest level so far.
  bool squeezeUnderWay_ = false;
  float peak_ = 0;
  double squeezeAt_ = 0;  // real time the squeeze under way started
  HandFollower hand_;
  float appliedDrift_ = 0;  // what the thresholds carry of hand_.Offset()
  double nextRestTrace_ = 0;
  double frameTime_ = 0;
  EffortList effortDelegates_;
  HandList nearMissDelegates_;
  HandList driftDelegates_;
  float clenchedLevel_ = 0;
  float relaxedLevel_ = 0;
  // The scene's (release, squeeze), which stored ones that cannot work give way to.
  std::pair<float, float> sceneThresholds_{releaseThreshold, squeezeThreshold};
  SqueezeStartedList squeezeStartedDelegates_;
  SqueezeEndedList squeezeEndedDelegates_;
  engine::CallbackList<const QuorvelData&>::Subscription sampleSubscription_;
  engine::CallbackList<>::Subscription linkLostSubscription_;
  JumpController::JumpedList::Subscription jumpedSubscription_;
  Player::EatenList::Subscription eatenSubscription_;
};

}  // namespace game
