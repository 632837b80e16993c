#include "game/analytics/session_recorder.h"

#include <algorithm>

#include "game/device/quorvel/quorvel_adapter.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"

namespace game {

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
    // A squeeze still held at the end counts with its peak so far.
    const float peak = detector ? std::max(peakLevel_, detector->squeezePeak()) : peakLevel_;
    const float clenched = detector ? detector->clenchedLevel() : 0;
    if (clenched > 0) session_.peakPercent = peak / clenched * 100.0;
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
}

void SessionRecorder::Destroyed() {
  // The game state may be gone already: the last frame's snapshot is what the run reached.
  End();
}

}  // namespace game
