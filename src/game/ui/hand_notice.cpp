/*
 * Decides when to show one of three notices about the player's squeezes, and carries out the
 * answer. The squeeze controller's callbacks feed SqueezeEnded, NearMiss and DriftPastBound; each
 * keeps its own evidence and asks MayShow before it calls Show. Update runs a clock of unpaused
 * play, by which the evidence, the time on screen and the spacing of notices are measured, and
 * takes a notice down when it is due. Every way out goes through Hide, which traces the reason.
 */
#include "game/ui/hand_notice.h"

#include <algorithm>

#include "engine/settings/settings_store.h"
#include "engine/core/log.h"
#include "engine/ui/selectable.h"
#include "game/analytics/session_recorder.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/flow/game_state.h"
#include "game/ui/menu.h"
#include "game/ui/tutorial_guide.h"

namespace game {

namespace {
const char* KindName(HandNotice::Kind k) {
  switch (k) {
    case HandNotice::Kind::NearMisses: return "nearMisses";
    case HandNotice::Kind::Fatigue: return "fatigue";
    case HandNotice::Kind::Drift: return "drift";
    case HandNotice::Kind::None: break;
  }
  return "none";
}
}  // namespace

// Only partly sorts: nth_element puts the upper middle value in place with nothing larger before
// it, so for an even count the lower middle is the largest of that front part. For 4, 1, 3, 2 the
// upper is 3, the lower 2 and the result 2.5.
float Median(std::vector<float>& values) {
  if (values.empty()) return 0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  if (values.size() % 2) return *mid;
  const float upper = *mid;
  const float lower = *std::max_element(values.begin(), mid);
  return (lower + upper) * 0.5f;
}

void HandNotice::VisitSettings(engine::SettingsVisitor& v) {
  v("panel", panel);
  v("message", message);
  v("acceptLabel", acceptLabel);
  v("onButton", onButton);
  v("offButton", offButton);
  v("nearMissText", nearMissText);
  v("fatigueText", fatigueText);
  v("driftText", driftText);
  v("showSeconds", showSeconds);
  v("leastSecondsBetween", leastSecondsBetween);
  v("nearMissesToNotice", nearMissesToNotice);
  v("nearMissSeconds", nearMissSeconds);
  v("firstMinuteSeconds", firstMinuteSeconds);
  v("leastFirstSqueezes", leastFirstSqueezes);
  v("recentSqueezes", recentSqueezes);
  v("weakerShare", weakerShare);
  v("enabled", enabled);
  v("enabledKey", enabledKey);
}

void HandNotice::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  menu_ = Find<Menu>(Where::Scene);
  tutorial_ = Find<TutorialGuide>(Where::Scene);
  // At least 1, because SqueezeEnded divides by it to wrap its ring.
  recentSqueezes = std::clamp(recentSqueezes, 1, 100);
  recentPeaks_.reserve(static_cast<std::size_t>(recentSqueezes));
  scratch_.reserve(static_cast<std::size_t>(recentSqueezes));
  // These two reserves also serve as limits: a value is added only while the size is below the
  // capacity, so neither list grows during play.
  firstPeaks_.reserve(256);
  nearMisses_.reserve(64);
  // Without a controller in the scene nothing subscribes, and the rest of the component still
  // works.
  if (QuorvelController* d = Find<QuorvelController>(Where::Scene).Get()) {
    effort_ = d->SubscribeSqueezeEffort(*this, [this](float, float share, double) { SqueezeEnded(share); });
    nearMiss_ = d->SubscribeNearMiss(*this, [this] { NearMiss(); });
    drift_ = d->SubscribeDriftPastBound(*this, [this] { DriftPastBound(); });
  }
  recorder_ = Find<SessionRecorder>(Where::Scene);
  engine::SettingsStore& store = engine().settingsStore();
  // The player's stored choice wins over the scene's setting, and must be read before ShowSwitch
  // picks the button.
  if (store.HasKey(enabledKey)) enabled = store.GetInt(enabledKey) != 0;
  if (panel) panel->SetActive(false);
  ShowSwitch();
}

double HandNotice::Now() const { return played_; }

void HandNotice::Update() {
  // The clock stands still while the game is paused or over, so a pause uses up neither the
  // notice's time on screen nor the wait for the next one.
  const GameState* s = gameState_.Get();
  if (s && !s->paused() && !s->gameOver()) played_ += time().unscaledDeltaTime;
  if (shown_ == Kind::None) return;
  // A page of the menu, or the end of the run, takes the notice's place.
  if (!s || s->gameOver() || (menu_ && menu_->MenuShown())) {
    Hide("gone");
    return;
  }
  if (Now() - shownAt_ >= showSeconds) Hide("timeout");
}

bool HandNotice::MayShow() const {
  if (!enabled || shown_ != Kind::None) return false;
  const GameState* s = gameState_.Get();
  if (!s || s->paused() || s->gameOver()) return false;
  if (menu_ && menu_->MenuShown()) return false;
  // The tutorial's first steps teach the squeeze itself: nothing there to judge.
  if (const TutorialGuide* t = tutorial_.Get()) {
    const auto step = t->step();
    if (step == TutorialGuide::Step::Waiting || step == TutorialGuide::Step::Jump ||
        step == TutorialGuide::Step::AirJump)
      return false;
  }
  // lastNoticeAt_ starts far in the past, so the first notice has no wait.
  return Now() - lastNoticeAt_ >= leastSecondsBetween;
}

// Peaks go to the first-minute list until that time is played, and to the recent ring after it, so
// the two medians never share a squeeze.
void HandNotice::SqueezeEnded(float peakShare) {
  if (Now() < firstMinuteSeconds) {
    if (firstPeaks_.size() < firstPeaks_.capacity()) firstPeaks_.push_back(peakShare);
    return;
  }
  const std::size_t want = static_cast<std::size_t>(recentSqueezes);
  if (recentPeaks_.size() < want) {
    recentPeaks_.push_back(peakShare);
  } else {
    recentPeaks_[nextRecent_] = peakShare;
  }
  // Moves on while the ring fills too, so it is back at 0, the oldest peak, once the ring is full:
  // with 6 slots, the seventh peak replaces the first.
  nextRecent_ = (nextRecent_ + 1) % want;
  if (recentPeaks_.size() < want || static_cast<int>(firstPeaks_.size()) < leastFirstSqueezes) return;
  // The first minute's measure is taken once; the recent median in a buffer sized at start,
  // so a squeeze allocates nothing.
  if (strength_ < 0) strength_ = Median(firstPeaks_);
  // Median reorders what it is given, and the ring must keep its order for the oldest to be
  // replaced next, hence the copy. With a first-minute median of 0.8 and a share of 0.7, a recent
  // median below 0.56 brings the notice.
  scratch_.assign(recentPeaks_.begin(), recentPeaks_.end());
  if (strength_ > 0 && Median(scratch_) < weakerShare * strength_ && MayShow()) Show(Kind::Fatigue);
}

// With 3 misses in 30 seconds asked for, misses at 10, 25 and 45 show nothing, as the first has
// dropped out by then; one more at 50 makes three.
void HandNotice::NearMiss() {
  const double now = Now();
  std::erase_if(nearMisses_, [&](double t) { return now - t > nearMissSeconds; });
  if (nearMisses_.size() < nearMisses_.capacity()) nearMisses_.push_back(now);
  if (static_cast<int>(nearMisses_.size()) >= nearMissesToNotice && MayShow()) {
    // Cleared only when the notice is shown: misses that MayShow turned down still count for the
    // next one, while a shown notice needs fresh ones.
    nearMisses_.clear();
    Show(Kind::NearMisses);
  }
}

void HandNotice::DriftPastBound() {
  // Asked once a scene: the detector stops following until the player calibrates.
  if (driftAsked_ || !MayShow()) return;
  // Set only once the notice really shows, so a call that MayShow refused leaves a later one free
  // to ask.
  driftAsked_ = true;
  Show(Kind::Drift);
}

void HandNotice::Show(Kind kind) {
  shown_ = kind;
  shownAt_ = lastNoticeAt_ = Now();
  if (kind == Kind::Fatigue) {
    ++fatigueNotices_;
    if (SessionRecorder* r = recorder_.Get()) r->FatigueNoticeShown();
  }
  const std::string& text = kind == Kind::Fatigue ? fatigueText : kind == Kind::Drift ? driftText : nearMissText;
  if (message) message->text = text;
  // The word must match what Accept does for the same kind.
  if (acceptLabel) acceptLabel->text = kind == Kind::Fatigue ? "Pause" : "Calibrate";
  if (panel) panel->SetActive(true);
  engine().Trace("notice", {{"kind", KindName(kind)}, {"text", text}, {"shown", true}});
  engine::Log("Notice: " + text);
}

void HandNotice::Hide(const char* answer) {
  if (shown_ == Kind::None) return;
  const Kind was = shown_;
  shown_ = Kind::None;
  if (panel) panel->SetActive(false);
  engine().Trace("notice", {{"kind", KindName(was)}, {"answer", answer}, {"shown", false}});
}

void HandNotice::Accept() {
  // Read before Hide, which resets shown_ to None.
  const Kind was = shown_;
  Hide("accepted");
  if (!menu_) return;
  // The player's own answer is what pauses: never the notice itself.
  menu_->ShowMenu(true);
  if (was != Kind::Fatigue) menu_->SwitchToQuorvelMenu();
}

void HandNotice::Dismiss() { Hide("goOn"); }

// Saved at once, and a notice still on screen goes with the switch.
void HandNotice::SetNoticesEnabled(bool on) {
  enabled = on;
  engine::SettingsStore& store = engine().settingsStore();
  store.SetInt(enabledKey, on ? 1 : 0);
  store.Save();
  if (!on) Hide("switchedOff");
  ShowSwitch();
}

void HandNotice::ShowSwitch() {
  if (onButton) onButton->gameObject().SetActive(enabled);
  if (offButton) offButton->gameObject().SetActive(!enabled);
}

}  // namespace game
