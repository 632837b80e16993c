#pragma once
// The squeeze detector: smooths the device's two force readings, turns each squeeze into
// one DoJump, keeps the calibrated thresholds, and drives the motor for feedback.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/core/object_life.h"
#include "engine/scene/component.h"
#include "game/device/quorvel/quorvel_data.h"
#include "game/player/i_jump_feedback.h"

namespace game {

class GameState;
class JumpController;
class QuorvelAdapter;

// The last `limit` samples of one sensor and their sum, in a ring that is sized once:
// adding a sample allocates nothing.
class SampleWindow {
 public:
  // Room for `capacity` values; allocates only when the room grows.
  void Reserve(int capacity);
  void Clear();
  // Appends `value` and drops the oldest values beyond `limit` (limit >= 1).
  void Add(std::uint16_t value, int limit);
  // Drops the oldest values beyond `limit`.
  void Trim(int limit);
  int Count() const { return count_; }
  std::int64_t Sum() const { return sum_; }

 private:
  void DropOldest();
  std::vector<std::uint16_t> ring_;
  int head_ = 0;  // index of the oldest value
  int count_ = 0;
  std::int64_t sum_ = 0;
};

class QuorvelController : public engine::Component, public IJumpFeedback {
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

  // The one detector of the program; empty before the first wake.
  static engine::Ref<QuorvelController> instance;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;
  void Update() override;
  void Destroyed() override;

  // Called by each scene's jump controller at its start.
  void Initialize() override;

  // Vibration feedback; a new call replaces a running vibration.
  void StartEat() override;
  void StartJump() override;
  void StartDoubleJump() override;
  void StartFly() override;

  // Calibration, in percent between minimumThreshold (0) and maximumThreshold (100).
  float CalibrateReleaseThreshold();
  float CalibrateSqueezeThreshold();
  std::pair<float, float> GetThresholds() const;
  void SetThresholds(float relaxedPercent, float clenchedPercent);
  void UpdateThresholds();

  // Every delivered sample goes through here; a squeeze jumps inside this call.
  void OnSensorSample(const QuorvelData& sample);
  // The device's link was lost: the squeeze under way ends with it, and the next squeeze
  // counts only after the returning samples show a release, so a squeeze held across the
  // loss (or the stale samples of one begun before it) never jumps when the link is back.
  void ReleaseSqueeze();

  float LevelToPercent(float level) const;
  // The current smoothed level, without adding a sample (hugely negative while a window is short).
  float CurrentLevel();

  bool squeezing() const { return squeezing_; }
  float clenchedLevel() const { return clenchedLevel_; }
  float relaxedLevel() const { return relaxedLevel_; }
  QuorvelAdapter* connection() const;
  // True once Initialize has set up the windows.
  bool Initialized() const { return windowsReady_; }

  static constexpr float kTooFewSamples = std::numeric_limits<float>::lowest();

 private:
  float AddSampleAndAverage(SampleWindow& window, const std::uint16_t* sample);
  void ResetSamples();
  float PercentToLevel(float percent) const;
  void Vibrate(float seconds, int speed);
  int WindowLimit() const { return timesToSum < 1 ? 1 : timesToSum; }

  engine::Ref<QuorvelAdapter> connection_;
  engine::Ref<GameState> gameState_;
  engine::Ref<JumpController> jumpController_;
  SampleWindow fsr1Samples_;
  SampleWindow fsr2Samples_;
  bool windowsReady_ = false;
  bool squeezing_ = false;
  float clenchedLevel_ = 0;
  float relaxedLevel_ = 0;
  // The scene's (release, squeeze), which stored ones that cannot work give way to.
  std::pair<float, float> sceneThresholds_{releaseThreshold, squeezeThreshold};
  engine::CallbackList<const QuorvelData&>::Subscription sampleSubscription_;
  engine::CallbackList<>::Subscription linkLostSubscription_;
};

}  // namespace game
