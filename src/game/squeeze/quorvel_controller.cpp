#include "game/squeeze/quorvel_controller.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <tuple>

#include "engine/engine.h"
#include "engine/settings/settings_store.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/world/game_util.h"

namespace game {

// ---------------------------------------------------------------- SampleWindow

void SampleWindows::SetLimit(int limit) {
  if (limit < 1) limit = 1;
  if (limit == limit_) return;
  // The newest samples, oldest first, as many as the new limit keeps.
  std::vector<Pair> kept;
  const int keep = std::min(count_, limit);
  kept.reserve(static_cast<std::size_t>(keep));
  for (int i = count_ - keep; i < count_; ++i) {
    int at = next_ - count_ + i;
    if (at < 0) at += limit_;
    kept.push_back(ring_[static_cast<std::size_t>(at)]);
  }
  if (ring_.size() < static_cast<std::size_t>(limit)) ring_.resize(static_cast<std::size_t>(limit));
  limit_ = limit;
  Clear();
  for (const Pair& p : kept) Add(p.fsr1, p.fsr2);
}

// ---------------------------------------------------------------- QuorvelController

QuorvelController::QuorvelController() = default;
QuorvelController::~QuorvelController() = default;

void QuorvelController::VisitSettings(engine::SettingsVisitor& v) {
  v("vibrateSpeedEat", vibrateSpeedEat);
  v("vibrateTimeEat", vibrateTimeEat);
  v("vibrateSpeedJump", vibrateSpeedJump);
  v("vibrateTimeJump", vibrateTimeJump);
  v("vibrateSpeedDoubleJump", vibrateSpeedDoubleJump);
  v("vibrateTimeDoubleJump", vibrateTimeDoubleJump);
  v("vibrateSpeedFly", vibrateSpeedFly);
  v("vibrateTimeFly", vibrateTimeFly);
  v("vibrateSpeedOff", vibrateSpeedOff);
  v("squeezeThreshold", squeezeThreshold);
  v("releaseThreshold", releaseThreshold);
  v("timesToSum", timesToSum);
  v("squeezeProportion", squeezeProportion);
  v("releaseProportion", releaseProportion);
  v("minimumThreshold", minimumThreshold);
  v("maximumThreshold", maximumThreshold);
  v("releaseThresholdKey", releaseThresholdKey);
  v("squeezeThresholdKey", squeezeThresholdKey);
  v("relaxedLevelKey", relaxedLevelKey);
  v("clenchedLevelKey", clenchedLevelKey);
  v("followSeconds", follow.followSeconds);
  v("followBoundShare", follow.boundShare);
  v("steadyShare", follow.steadyShare);
  v("steadySeconds", follow.steadySeconds);
  v("nearMissSeconds", follow.nearMissSeconds);
}

void QuorvelController::Wake() {
  gameObject().persistent = true;
  // Objects that survive a reload come first in the scene, so the first detector found is
  // the one of the first scene.
  QuorvelController* first = scene().FindObjectOfType<QuorvelController>(true);
  if (first && first != this) {
    // A reloaded scene brought its own copy: the detector of the first scene lives on and
    // takes the new scene, whose objects all exist by now.
    first->Initialize();
    scene().Destroy(gameObject());
    return;
  }
  sceneThresholds_ = {releaseThreshold, squeezeThreshold};
}

void QuorvelController::Start() {
  Initialize();
  // Once for the program: the detector's object outlives every reload, and it keeps the
  // connection it finds here.
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  if (connection_) {
    sampleSubscription_ =
        connection_->SubscribeQuorvelData(*this, [this](const QuorvelData& s) { OnSensorSample(s); });
    linkLostSubscription_ = connection_->SubscribeLinkLost(*this, [this] { ReleaseSqueeze(); });
  }
}

void QuorvelController::ReleaseSqueeze() {
  ResetSamples();
  if (!windowsReady_) return;
  squeezing_ = true;
  engine().Trace("squeezeReleased", {{"reason", "link lost"}});
  EndSqueeze();
  hand_.settings = follow;
  hand_.LinkLost();
}

void QuorvelController::Destroyed() {
  sampleSubscription_.Release();
  linkLostSubscription_.Release();
  jumpedSubscription_.Release();
  eatenSubscription_.Release();
}

ISqueezeInput::SqueezeStartedList::Subscription QuorvelController::SubscribeSqueezeStarted(
    const engine::Component& owner, std::function<void()> handler) {
  return squeezeStartedDelegates_.Subscribe(owner.life(), std::move(handler));
}

QuorvelController::SqueezeEndedList::Subscription QuorvelController::SubscribeSqueezeEnded(
    const engine::Component& owner, std::function<void(float)> handler) {
  return squeezeEndedDelegates_.Subscribe(owner.life(), std::move(handler));
}

QuorvelAdapter* QuorvelController::connection() const { return connection_.Get(); }

void QuorvelController::Initialize() {
  // The vibration follows this scene's player; the last scene's is gone.
  jumpedSubscription_.Release();
  eatenSubscription_.Release();
  if (auto jumper = Find<JumpController>(Where::Scene))
    jumpedSubscription_ = jumper->SubscribeJumped(*this, [this](JumpMove move) {
      switch (move) {
        case JumpMove::Jump: StartJump(); break;
        case JumpMove::DoubleJump: StartDoubleJump(); break;
        case JumpMove::Hover: StartFly(); break;
      }
    });
  if (auto player = Find<Player>(Where::Scene)) eatenSubscription_ = player->SubscribeEaten(*this, [this] { StartEat(); });

  // Sized here, once per scene, so that adding a sample never allocates.
  SizeWindows();
  ResetSamples();
  windowsReady_ = true;
  squeezing_ = false;
  squeezeUnderWay_ = false;

  // The scene's or the stored thresholds, without the drift followed in the last scene.
  squeezeThreshold -= appliedDrift_;
  releaseThreshold -= appliedDrift_;
  appliedDrift_ = 0;

  engine::SettingsStore& store = engine().settingsStore();
  bool storedThresholds = true;
  if (store.HasKey(releaseThresholdKey) || store.HasKey(squeezeThresholdKey)) {
    const float release = store.HasKey(releaseThresholdKey) ? store.GetFloat(releaseThresholdKey) : releaseThreshold;
    const float squeeze = store.HasKey(squeezeThresholdKey) ? store.GetFloat(squeezeThresholdKey) : squeezeThreshold;
    // A pair outside the calibration range, or inverted, would jump by itself or never.
    auto usable = [&](float t) { return std::isfinite(t) && t >= minimumThreshold && t <= maximumThreshold; };
    if (usable(release) && usable(squeeze) && release < squeeze) {
      releaseThreshold = release;
      squeezeThreshold = squeeze;
    } else {
      storedThresholds = false;
      std::tie(releaseThreshold, squeezeThreshold) = sceneThresholds_;
      std::ostringstream line;
      line << "Stored thresholds ignored (release " << release << ", squeeze " << squeeze << "): they must lie within "
           << minimumThreshold << ".." << maximumThreshold << " with the release below the squeeze; using release "
           << releaseThreshold << " and squeeze " << squeezeThreshold;
      engine::Log(line.str());
    }
  }

  // The levels whose thresholds (through the proportions) are exactly the ones in force,
  // so that handing the levels back through UpdateThresholds changes nothing.
  const float proportions = squeezeProportion - releaseProportion;
  const float span = proportions > 0 ? (squeezeThreshold - releaseThreshold) / proportions : 0;
  relaxedLevel_ = proportions > 0 ? releaseThreshold - releaseProportion * span : releaseThreshold;
  clenchedLevel_ = proportions > 0 ? relaxedLevel_ + span : squeezeThreshold;
  // Files from before the levels were stored hold only the thresholds; levels that do
  // not go with usable thresholds are not taken either.
  if (storedThresholds && store.HasKey(relaxedLevelKey) && store.HasKey(clenchedLevelKey)) {
    const float relaxed = store.GetFloat(relaxedLevelKey), clenched = store.GetFloat(clenchedLevelKey);
    if (std::isfinite(relaxed) && std::isfinite(clenched) && relaxed < clenched) {
      relaxedLevel_ = relaxed;
      clenchedLevel_ = clenched;
    }
  }
  // Only a calibration of the player's says where this hand rests: the scene's thresholds
  // alone are followed nowhere.
  if (storedThresholds && (store.HasKey(releaseThresholdKey) || store.HasKey(squeezeThresholdKey)))
    FollowFrom();
  else
    hand_.Uncalibrate();
}

double QuorvelController::RealTime() const { return engine().time().realTime; }

void QuorvelController::ApplyDrift() {
  const float drift = hand_.Offset() - appliedDrift_;
  if (drift == 0) return;
  squeezeThreshold += drift;
  releaseThreshold += drift;
  appliedDrift_ = hand_.Offset();
}

void QuorvelController::NearMiss() {
  engine().Trace("nearMiss", {{"releaseThreshold", releaseThreshold}});
  if (!nearMissDelegates_.Empty()) nearMissDelegates_.Invoke();
}

void QuorvelController::FollowFrom() {
  // New levels start the following again; the same ones (a restart, the page opened and
  // left) keep the drift followed so far.
  if (hand_.Calibrated() != std::pair{relaxedLevel_, clenchedLevel_}) hand_.Calibrate(relaxedLevel_, clenchedLevel_);
  appliedDrift_ = 0;
  ApplyDrift();
}

void QuorvelController::FollowHand() {
  hand_.settings = follow;  // the settings as the scene or a test has them now
  const double now = frameTime_ = RealTime();
  if (!windowsReady_) return;
  const HandFollower::Frame step = hand_.Step(now, time().unscaledDeltaTime, squeezing_, squeezeThreshold);
  ApplyDrift();
  if (hand_.Active() && now >= nextRestTrace_) {
    nextRestTrace_ = now + 1;
    engine().Trace("rest", {{"rest", hand_.Rest()},
                            {"calibrated", relaxedLevel_},
                            {"squeezeThreshold", squeezeThreshold},
                            {"releaseThreshold", releaseThreshold},
                            {"following", !hand_.Stopped()}});
  }
  if (step == HandFollower::Frame::Remeasured && squeezing_ && !squeezeUnderWay_) {
    // The rest level measured again after a reconnect: the hold the loss left ends here.
    ResetSamples();
    squeezing_ = false;
  }
  if (step == HandFollower::Frame::PastBound) {
    engine::Log("The rest level moved past what is followed; calibrate the device");
    driftDelegates_.Invoke();
  }
}

void QuorvelController::ResetSamples() { samples_.Clear(); }

void QuorvelController::SizeWindows() {
  windowsSizedFor_ = timesToSum;
  samples_.SetLimit(WindowLimit());
}

float QuorvelController::CurrentLevel() {
  if (timesToSum != windowsSizedFor_) SizeWindows();
  return Level();
}

void QuorvelController::Release() {
  ResetSamples();
  squeezing_ = false;
  EndSqueeze();
}

void QuorvelController::Squeeze(float level) {
  hand_.SqueezeStarted(level);
  squeezeAt_ = RealTime();
  ResetSamples();
  squeezing_ = true;
  squeezeUnderWay_ = true;
  peak_ = level;
  if (!squeezeStartedDelegates_.Empty()) squeezeStartedDelegates_.Invoke();
}

void QuorvelController::EndSqueeze() {
  if (!squeezeUnderWay_) return;
  squeezeUnderWay_ = false;
  if (!squeezeEndedDelegates_.Empty()) squeezeEndedDelegates_.Invoke(peak_);
  const float share = hand_.ShareOf(peak_);
  const double held = RealTime() - squeezeAt_;
  engine().Trace("squeezeEffort", {{"peak", peak_}, {"share", share}, {"held", held}});
  if (!effortDelegates_.Empty()) effortDelegates_.Invoke(peak_, share, held);
}

float QuorvelController::LevelToPercent(float level) const {
  const float p = 100 - GameUtil::BlendWeight(minimumThreshold, maximumThreshold, level) * 100;
  return std::clamp(p, 0.0f, 100.0f);
}

float QuorvelController::PercentToLevel(float percent) const {
  return GameUtil::Blend(minimumThreshold, maximumThreshold, 1 - percent / 100);
}

float QuorvelController::CalibrateReleaseThreshold() {
  const float p = LevelToPercent(CurrentLevel());
  relaxedLevel_ = PercentToLevel(p);
  return p;
}

float QuorvelController::CalibrateSqueezeThreshold() {
  const float p = LevelToPercent(CurrentLevel());
  clenchedLevel_ = PercentToLevel(p);
  return p;
}

std::pair<float, float> QuorvelController::GetThresholds() const {
  return {LevelToPercent(relaxedLevel_), LevelToPercent(clenchedLevel_)};
}

void QuorvelController::SetThresholds(float relaxedPercent, float clenchedPercent) {
  // The percentage GetThresholds gave keeps its level exactly: handing back what was
  // shown changes nothing, not even by a rounding.
  if (relaxedPercent != LevelToPercent(relaxedLevel_)) relaxedLevel_ = PercentToLevel(relaxedPercent);
  if (clenchedPercent != LevelToPercent(clenchedLevel_)) clenchedLevel_ = PercentToLevel(clenchedPercent);
}

void QuorvelController::UpdateThresholds() {
  const float squeeze = GameUtil::Blend(clenchedLevel_, relaxedLevel_, squeezeProportion);
  const float release = GameUtil::Blend(clenchedLevel_, relaxedLevel_, releaseProportion);
  squeezeThreshold = squeeze;
  releaseThreshold = release;
  FollowFrom();
  // What is stored is the player's calibration, never the drift followed.
  engine::SettingsStore& store = engine().settingsStore();
  store.SetFloat(releaseThresholdKey, release);
  store.SetFloat(squeezeThresholdKey, squeeze);
  store.SetFloat(relaxedLevelKey, relaxedLevel_);
  store.SetFloat(clenchedLevelKey, clenchedLevel_);
  store.Save();
}

void QuorvelController::Vibrate(float seconds, int speed) {
  vibrateTimeRemaining = seconds;
  // Timed from now: a vibration started inside a frame (a sample's jump) has had none of
  // that frame's time yet, one started between frames has had all of the last one's.
  vibrateCountedTo_ = time().realTime;
  if (QuorvelAdapter* c = connection_.Get()) c->SetMotorSpeed(speed);
}

void QuorvelController::StartEat() { Vibrate(vibrateTimeEat, vibrateSpeedEat); }
void QuorvelController::StartJump() { Vibrate(vibrateTimeJump, vibrateSpeedJump); }
void QuorvelController::StartDoubleJump() { Vibrate(vibrateTimeDoubleJump, vibrateSpeedDoubleJump); }
void QuorvelController::StartFly() { Vibrate(vibrateTimeFly, vibrateSpeedFly); }

void QuorvelController::Update() {
  FollowHand();
  QuorvelAdapter* c = connection_.Get();
  // The same test SetMotorSpeed makes: a motor started while the connection still waits
  // for its first sample must stop on time too.
  const double now = time().realTime;
  const double elapsed = now - vibrateCountedTo_;
  vibrateCountedTo_ = now;
  if (!c || !c->IsInitialized() || vibrateTimeRemaining <= 0) return;
  // The off goes in the first frame by which the whole vibration time of real time has
  // passed since the vibration started, whichever back end delivered the sample that
  // started it (inside the frame's pump, or in the link's polling after the updates). A
  // microsecond short counts as passed: frame lengths add up with rounding.
  vibrateTimeRemaining -= static_cast<float>(elapsed);
  if (vibrateTimeRemaining <= kVibrationSlack) {
    vibrateTimeRemaining = 0;
    c->SetMotorSpeed(vibrateSpeedOff);
  }
}

}  // namespace game
