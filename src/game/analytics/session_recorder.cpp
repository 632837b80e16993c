#include "game/analytics/session_recorder.h"

#include <algorithm>
#include <cmath>

#include "game/device/quorvel/quorvel_adapter.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"

namespace game {

namespace {
// The median of `v` (reordered); `v` is not empty.
double Median(std::vector<float>& v) {
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  if (v.size() % 2) return *mid;
  return (static_cast<double>(*std::max_element(v.begin(), mid)) + *mid) / 2;
}
}  // namespace

void SessionRecorder::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  progress_ = Find<GameProgress>(Where::Scene);
  history_ = &HistoryOf(engine());
  // CompleteTutorial raises the times-eaten event with 0 once the tutorial is marked complete:
  // that is the start of a scored run (a second CompleteTutorial starts another).
  eatenSubscription_ = gameState_->SubscribeTimesEaten([this](int value) {
    if (value == 0 && gameState_ && gameState_->tutorialComplete())
      Begin();
    else if (open_)
      Snapshot();  // the score is current even when the run ends in this frame
  });
  // The detector outlives scenes; its squeezes are counted only while this scene lives. A
  // squeeze held while a run begins was made before it and is not counted.
  detector_ = Find<QuorvelController>(Where::Scene);
  if (!detector_) return;
  squeezeStartedSubscription_ = detector_->SubscribeSqueezeStarted(*this, [this] {
    if (!open_) return;
    session_.squeezes = session_.squeezes.value_or(0) + 1;
  });
  squeezeEndedSubscription_ = detector_->SubscribeSqueezeEnded(*this, [this](float peak) {
    if (open_ && peak > peakLevel_) peakLevel_ = peak;
  });
  effortSubscription_ = detector_->SubscribeSqueezeEffort(*this, [this](float, float share, double held) {
    if (!open_ || peakShares_.size() >= kSqueezesKept) return;
    peakShares_.push_back(share);
    holds_.push_back(static_cast<float>(held));
  });
  nearMissSubscription_ = detector_->SubscribeNearMiss(*this, [this] { nearMisses_ += open_; });
}

void SessionRecorder::NoteDevice() {
  if (session_.squeezes) return;
  const QuorvelController* detector = detector_.Get();
  const QuorvelAdapter* connection = detector ? detector->connection() : nullptr;
  if (connection && connection->IsQuorvelInitialized()) session_.squeezes = 0;
}

void SessionRecorder::Snapshot() {
  const GameState* s = gameState_.Get();
  if (!s) return;
  session_.buildTag = s->buildTag;
  session_.timesEaten = s->timesEaten();
  session_.score = s->timesEaten();
  session_.timesJumped = s->timesJumped();
  session_.timesDoubleJumped = s->timesDoubleJumped();
  session_.timesFlew = s->timesFlew();
  if (const GameProgress* p = progress_.Get()) session_.stageReached = std::max(session_.stageReached, p->stageIndex);
}

void SessionRecorder::Begin() {
  if (open_) End();
  session_ = SessionRecord{};
  peakLevel_ = 0;
  peakShares_.clear();
  holds_.clear();
  peakShares_.reserve(kSqueezesKept);
  holds_.reserve(kSqueezesKept);
  nearMisses_ = fatigueNotices_ = 0;
  farthestDrift_ = 0;
  Snapshot();
  open_ = true;
  sessionId_ = history_->BeginSession(session_);
}

void SessionRecorder::End() {
  if (!open_) return;
  open_ = false;
  NoteDevice();
  if (session_.squeezes) {
    const QuorvelController* detector = detector_.Get();
    // A squeeze still held at the end counts with its peak so far; a run without a squeeze
    // has no peak (the device at rest beside a keyboard run is none).
    const float peak = detector ? std::max(peakLevel_, detector->squeezePeak()) : peakLevel_;
    // At the end of the program the detector may be gone before this: its last frame's levels hold.
    const float clenched = detector ? detector->clenchedLevel() : lastClenched_;
    if (clenched > 0 && peak > 0) session_.peakPercent = peak / clenched * 100.0;
    session_.nearMisses = nearMisses_;
    session_.fatigueNotices = fatigueNotices_;
    if (!peakShares_.empty()) {
      session_.medianPeakPercent = Median(peakShares_) * 100.0;
      session_.medianHoldSeconds = Median(holds_);
    }
    const float span = detector ? detector->hand().Span() : lastSpan_;
    session_.driftPercent = span > 0 ? farthestDrift_ / span * 100.0 : 0.0;
  }
  history_->EndSession(sessionId_, session_);
  sessionId_ = 0;
}

void SessionRecorder::Update() {
  if (!open_) return;
  NoteDevice();
  Snapshot();
  const GameState* s = gameState_.Get();
  if (!s) return;
  if (s->gameOver()) {
    End();
    return;
  }
  if (!s->paused()) session_.secondsPlayed += time().unscaledDeltaTime;
  if (const QuorvelController* d = detector_.Get()) {
    if (std::abs(d->hand().Offset()) > std::abs(farthestDrift_)) farthestDrift_ = d->hand().Offset();
    lastClenched_ = d->clenchedLevel();
    lastSpan_ = d->hand().Span();
  }
}

void SessionRecorder::Destroyed() {
  // The game state may be gone already: the last frame's snapshot is what the run reached.
  End();
}

}  // namespace game
