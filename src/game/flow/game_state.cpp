/*
 * Holds a run's lives, counters and flags and tells the rest of the game about changes. Count
 * changes go through Raise, which traces the value and calls the subscribers; flag changes go
 * through SetFlag, which only traces, so components must read the flags themselves. Start fills
 * the lives and switches jumping off, CompleteTutorial zeroes the counters and switches it on,
 * GameOver sets both gameOver and paused, and Restart asks for a scene reload. The analytics
 * reporter and the spawner may be absent, so calls on them are guarded.
 */
#include "game/flow/game_state.h"

#include "game/flow/game_progress.h"
#include "game/flow/i_analytics_reporter.h"
#include "game/flow/i_creature_spawner.h"

namespace game {

void GameState::VisitSettings(engine::SettingsVisitor& v) {
  v("buildTag", buildTag);
  v("npcWalkSpeed", npcWalkSpeed);
  v("npcSpawnPosition", npcSpawnPosition);
  v("npcXDespawn", npcXDespawn);
  v("jumpEnabled", jumpEnabled.value_);  // kept for scene files; start switches it off
  v("maxLives", maxLives_);
  v("gameOverUi", gameOverUi);
  v("objectsToHide", objectsToHide);
  v("sendProgressIntervalMinimum", sendProgressIntervalMinimum);
  v("sendProgressInterval", sendProgressInterval);
  v("allowLog", allowLog_);
}

void GameState::SetFirstTimeScale() {
  // Without a progress table (a scene of tests, or one being built) the time scale stays as it is.
  if (!progress_ || progress_->progressStates.empty()) return;
  engine().SetTimeScale(progress_->progressStates.front().endTimeScale);
}

void GameState::Wake() {
  if (!allowLog_) engine::SetLogEnabled(false);
  // Found at wake: the time scale of the tutorial is set before anything starts.
  progress_ = Find<GameProgress>(Where::Scene);
  SetFirstTimeScale();
}

void GameState::Start() {
  numLives_ = maxLives_;
  Raise(lifeChangedDelegates_, "numLives", numLives_);
  SetFlag(tutorialComplete_, "tutorialComplete", false);
  SetFlag(jumpEnabled.value_, "jumpEnabled", false);
  analytics_ = Find<IAnalyticsReporter>(Where::Scene);
  spawner_ = Find<ICreatureSpawner>(Where::Scene);
  engine().SetScreenSleepEnabled(false);
  // Flags are traced only when they change; this record gives the values they start from.
  engine().Trace("scene", {{"name", scene().name()},
                           {"path", scene().path()},
                           {"paused", paused_},
                           {"gameOver", gameOver_},
                           {"tutorialComplete", tutorialComplete_},
                           {"jumpEnabled", jumpEnabled}});
}

// Callers store the new value first, so a callback that reads the getters already sees it. The
// trace comes before the callbacks, so records they write follow the change that caused them.
void GameState::Raise(CountChangedEvent& event, const char* name, int value) {
  engine().Trace("counter", {{"name", name}, {"value", value}});
  event.Invoke(value);
}

void GameState::SetFlag(bool& flag, const char* name, bool value) {
  if (flag == value) return;
  flag = value;
  engine().Trace("flag", {{"name", name}, {"value", value}});
}

void GameState::GainLife() {
  if (numLives_ >= maxLives_) return;
  ++numLives_;
  Raise(lifeChangedDelegates_, "numLives", numLives_);
}

// A life is taken only while one is left; the call that finds none ends the run. With maxLives_ at
// 5, five calls bring the count to 0 and the sixth reaches GameOver.
void GameState::LoseLife() {
  if (numLives_ <= 0) {
    GameOver();
    return;
  }
  --numLives_;
  Raise(lifeChangedDelegates_, "numLives", numLives_);
}

void GameState::IncrementTimesEaten() {
  ++timesEaten_;
  Raise(timesEatenDelegates_, "timesEaten", timesEaten_);
  // With the defaults 50 and 25, progress is sent at 50, 75, 100 and so on, but not at 25, which
  // is below the minimum. The zero test must stay ahead of the remainder, since an interval of 0
  // would divide by zero.
  if (timesEaten_ >= sendProgressIntervalMinimum && sendProgressInterval != 0 &&
      timesEaten_ % sendProgressInterval == 0)
    ReportProgress();
}

void GameState::ReportProgress() {
  if (analytics_) analytics_->ReportProgress();
}

void GameState::IncrementTimesJumped() {
  ++timesJumped_;
  Raise(timesJumpedDelegates_, "timesJumped", timesJumped_);
}

void GameState::IncrementTimesDoubleJumped() {
  ++timesDoubleJumped_;
  Raise(timesDoubleJumpedDelegates_, "timesDoubleJumped", timesDoubleJumped_);
}

void GameState::IncrementTimesFlew() {
  ++timesFlew_;
  Raise(timesFlewDelegates_, "timesFlew", timesFlew_);
}

void GameState::Pause(bool paused) { SetFlag(paused_, "paused", paused); }

void GameState::SetJumpEnabled(bool enabled) { SetFlag(jumpEnabled.value_, "jumpEnabled", enabled); }

void GameState::GameOver() {
  if (analytics_) analytics_->GameOver();
  SetFlag(gameOver_, "gameOver", true);
  SetFlag(paused_, "paused", true);
  if (gameOverUi) gameOverUi->SetActive(true);
  HideObjects();
}

void GameState::HideObjects() {
  for (auto& o : objectsToHide)
    if (o) o->SetActive(false);
}

void GameState::Restart() {
  if (!progress_) progress_ = Find<GameProgress>(Where::Scene);
  engine().RequestSceneReload();
  // Wake applied this scale once; it is put back here in case the run has changed it since.
  SetFirstTimeScale();
}

void GameState::CompleteTutorial(bool skipped) {
  // Called before the reset below, so a reporter that reads the counters here still finds the
  // tutorial's values.
  if (analytics_) analytics_->GameStarted(skipped);
  if (spawner_) spawner_->ClearCreatures();
  HideObjects();
  numLives_ = maxLives_;
  // All counters are zeroed before the first event goes out, so no listener sees a mix of tutorial
  // and new values.
  timesEaten_ = timesJumped_ = timesDoubleJumped_ = timesFlew_ = 0;
  Raise(lifeChangedDelegates_, "numLives", numLives_);
  SetFlag(tutorialComplete_, "tutorialComplete", true);
  SetFlag(jumpEnabled.value_, "jumpEnabled", true);
  Raise(timesEatenDelegates_, "timesEaten", 0);
  Raise(timesJumpedDelegates_, "timesJumped", 0);
  Raise(timesDoubleJumpedDelegates_, "timesDoubleJumped", 0);
  Raise(timesFlewDelegates_, "timesFlew", 0);
}

}  // namespace game
