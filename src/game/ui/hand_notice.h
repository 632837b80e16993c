#pragma once
// Notices about the player's hand, shown over the play without pausing it: squeezes that
// rise but do not reach the jump ("calibrate?"), squeezes getting weaker than in the run's
// first minute ("rest your hand?"), and a rest level that moved further than the game
// follows ("calibrate?"). The player answers with a button, or the notice goes by itself.
// At most one notice in `leastSecondsBetween`, none in the tutorial's first steps, none
// while a page of the menu is up; a stored switch on the calibration page turns them off.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/selectable.h"

namespace game {

class GameState;
class Menu;
class SessionRecorder;
class TutorialGuide;

class HandNotice : public engine::Component {
 public:
  enum class Kind { None, NearMisses, Fatigue, Drift };

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> message;
  engine::Ref<engine::Text> acceptLabel;  // "Calibrate" or "Pause"
  engine::Ref<engine::Button> onButton;   // the switch: shown while the notices are on
  engine::Ref<engine::Button> offButton;
  std::string nearMissText = "Squeezes are not reaching the jump: calibrate?";
  std::string fatigueText = "Your squeezes are getting weaker: rest your hand?";
  std::string driftText = "The device's rest level has moved: calibrate?";
  float showSeconds = 12;            // a notice not answered goes after this long
  float leastSecondsBetween = 180;   // from one notice to the next
  int nearMissesToNotice = 3;        // near misses ...
  float nearMissSeconds = 30;        // ... within this long suggest thresholds set too high
  float firstMinuteSeconds = 60;     // the run's first squeezes, the measure of its strength
  int leastFirstSqueezes = 3;        // fewer in the first minute: no measure, no fatigue notice
  int recentSqueezes = 6;            // the median of the last ones ...
  float weakerShare = 0.7f;          // ... below this share of the first minute's median: tiring
  bool enabled = true;
  std::string enabledKey = "handNotices";

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // What the squeeze input tells: a squeeze ended with its peak (share of the calibrated
  // span), a rise that turned back short of the jump, the rest level past its bound.
  void SqueezeEnded(float peakShare);
  void NearMiss();
  void DriftPastBound();

  // The buttons.
  void Accept();   // the notice's own answer: the calibration page, or the paused main page
  void Dismiss();  // "Go on"
  void SetNoticesEnabled(bool on);

  Kind shown() const { return shown_; }
  int fatigueNoticesShown() const { return fatigueNotices_; }

 private:
  double Now() const;
  bool MayShow() const;
  void Show(Kind kind);
  void Hide(const char* answer);
  void ShowSwitch();

  engine::Ref<GameState> gameState_;
  engine::Ref<Menu> menu_;
  engine::Ref<TutorialGuide> tutorial_;
  engine::Ref<SessionRecorder> recorder_;
  engine::CallbackList<float, float, double>::Subscription effort_;
  engine::CallbackList<>::Subscription nearMiss_, drift_;
  double played_ = 0;  // real seconds of this scene's unpaused play
  Kind shown_ = Kind::None;
  double shownAt_ = 0;
  double lastNoticeAt_ = -1e9;
  std::vector<double> nearMisses_;  // when, within nearMissSeconds
  std::vector<float> firstPeaks_;
  std::vector<float> recentPeaks_;  // a ring of recentSqueezes
  std::vector<float> scratch_;
  float strength_ = -1;  // the first minute's median peak, once taken
  std::size_t nextRecent_ = 0;
  int fatigueNotices_ = 0;
  bool driftAsked_ = false;
};

// The median of `values` (reordered); 0 when empty.
float Median(std::vector<float>& values);

}  // namespace game
