#include "game/analytics/session_recorder.h"

#include <algorithm>
#include <cmath>

#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/quorvel/quorvel_controller.h"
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
  WatchDevice();
}

void SessionRecorder::WatchDevice() {
  // The squeeze device outlives scenes; its samples are watched only while this scene lives.
  // The detector finds its connection at its own start, which may come after this one's.
  if (sampleSubscription_.Active()) return;
  if (QuorvelController* detector = QuorvelController::instance.Get()) {
    if (QuorvelAdapter* connection = detector->connection())
      sampleSubscription_ = connection->SubscribeQuorvelData(*this, [this](const QuorvelData&) { OnSample(); });
    effortSubscription_ = detector->SubscribeSqueezeEffort(*this, [this](float peak, float share, double held) {
      if (!open_) return;
      peakLevel_ = std::max(peakLevel_, peak);
      if (peakShares_.size() < kSqueezesKept) {
        peakShares_.push_back(share);
        holds_.push_back(static_cast<float>(held));
      }
    });
    nearMissSubscription_ = detector->SubscribeNearMiss(*this, [this] { nearMisses_ += open_; });
  }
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
  // A squeeze held while the run begins was made before it.
  const QuorvelController* detector = QuorvelController::instance.Get();
  wasSqueezing_ = detector && detector->squeezing();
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
  // A run counts as played with the device once it squeezed, or nearly: a keyboard run with
  // the device at rest beside it has no squeezes and no peak to show.
  const QuorvelController* detector = QuorvelController::instance.Get();
  if (session_.squeezes.value_or(0) == 0 && nearMisses_ == 0) {
    session_.squeezes.reset();
  } else {
    const float clenched = detector ? detector->clenchedLevel() : 0;
    if (clenched > 0 && !peakShares_.empty()) session_.peakPercent = peakLevel_ / clenched * 100.0;
    session_.nearMisses = nearMisses_;
    session_.fatigueNotices = fatigueNotices_;
    if (!peakShares_.empty()) {
      session_.medianPeakPercent = Median(peakShares_) * 100.0;
      session_.medianHoldSeconds = Median(holds_);
    }
    const float span = detector ? detector->hand().Span() : 0;
    session_.driftPercent = span > 0 ? farthestDrift_ / span * 100.0 : 0.0;
  }
  history_->EndSession(sessionId_, session_);
  sessionId_ = 0;
}

void SessionRecorder::Update() {
  WatchDevice();
  if (!open_) return;
  Snapshot();
  const GameState* s = gameState_.Get();
  if (!s) return;
  if (s->gameOver()) {
    End();
    return;
  }
  if (!s->paused()) session_.secondsPlayed += time().unscaledDeltaTime;
  if (const QuorvelController* d = QuorvelController::instance.Get())
    if (std::abs(d->hand().Offset()) > std::abs(farthestDrift_)) farthestDrift_ = d->hand().Offset();
}

void SessionRecorder::OnSample() {
  if (!open_) return;
  QuorvelController* detector = QuorvelController::instance.Get();
  if (!detector) return;
  if (!session_.squeezes) session_.squeezes = 0;
  const bool squeezing = detector->squeezing();
  if (squeezing && !wasSqueezing_) ++*session_.squeezes;
  wasSqueezing_ = squeezing;
}

void SessionRecorder::Destroyed() {
  // The game state may be gone already: the last frame's snapshot is what the run reached.
  End();
}

}  // namespace game
