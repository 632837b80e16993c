#include "game/flow/game_state.h"

#include "game/analytics/send_analytics.h"
#include "game/creatures/npc_spawner.h"
#include "game/flow/game_progress.h"

namespace game {

void GameState::VisitSettings(engine::SettingsVisitor& v) {
  v("buildTag", buildTag);
  v("npcWalkSpeed", npcWalkSpeed);
  v("npcSpawnPosition", npcSpawnPosition);
  v("npcXDespawn", npcXDespawn);
  v("jumpEnabled", jumpEnabled);
  v("maxLives", maxLives_);
  v("gameOverUi", gameOverUi);
  v("objectsToHide", objectsToHide);
  v("sendProgressIntervalMinimum", sendProgressIntervalMinimum);
  v("sendProgressInterval", sendProgressInterval);
  v("allowLog", allowLog_);
}

void GameState::SetFirstTimeScale() {
  // Without a progress table (a scene of tests, or one being built) the time scale stays as it is.
  const auto* progress = scene().FindObjectOfType<GameProgress>();
  if (!progress || progress->progressStates.empty()) return;
  engine().SetTimeScale(progress->progressStates.front().endTimeScale);
}

void GameState::Wake() {
  if (!allowLog_) engine::SetLogEnabled(false);
  SetFirstTimeScale();
}

void GameState::Start() {
  numLives_ = maxLives_;
  Raise(lifeChangedDelegates, "numLives", numLives_);
  SetFlag(tutorialComplete_, "tutorialComplete", false);
  jumpEnabled = false;
  traceJumpEnabled_ = false;
  analytics_ = engine::MakeRef(scene().FindObjectOfType<SendAnalytics>());
  engine().SetScreenSleepEnabled(false);
}

void GameState::AfterUpdate() {
  // jumpEnabled is a public flag that other components write; report its changes here.
  if (jumpEnabled != traceJumpEnabled_) {
    traceJumpEnabled_ = jumpEnabled;
    engine().Trace("flag", {{"name", "jumpEnabled"}, {"value", jumpEnabled}});
  }
}

void GameState::SetJumpEnabled(bool enabled) {
  jumpEnabled = enabled;
  if (enabled == traceJumpEnabled_) return;
  traceJumpEnabled_ = enabled;
  engine().Trace("flag", {{"name", "jumpEnabled"}, {"value", enabled}});
}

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
  Raise(lifeChangedDelegates, "numLives", numLives_);
}

void GameState::LoseLife() {
  if (numLives_ <= 0) {
    GameOver();
    return;
  }
  --numLives_;
  Raise(lifeChangedDelegates, "numLives", numLives_);
}

void GameState::IncrementTimesEaten() {
  ++timesEaten_;
  Raise(timesEatenDelegates, "timesEaten", timesEaten_);
  if (timesEaten_ >= sendProgressIntervalMinimum && sendProgressInterval != 0 &&
      timesEaten_ % sendProgressInterval == 0 && analytics_)
    analytics_->GameProgress();
}

void GameState::IncrementTimesJumped() {
  ++timesJumped_;
  Raise(timesJumpedDelegates, "timesJumped", timesJumped_);
}

void GameState::IncrementTimesDoubleJumped() {
  ++timesDoubleJumped_;
  Raise(timesDoubleJumpedDelegates, "timesDoubleJumped", timesDoubleJumped_);
}

void GameState::IncrementTimesFlew() {
  ++timesFlew_;
  Raise(timesFlewDelegates, "timesFlew", timesFlew_);
}

void GameState::Pause(bool paused) { SetFlag(paused_, "paused", paused); }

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
  engine().RequestSceneReload();
  SetFirstTimeScale();
}

void GameState::CompleteTutorial(bool skipped) {
  if (analytics_) analytics_->GameStarted(skipped);
  if (auto* spawner = scene().FindObjectOfType<NpcSpawner>()) {
    // Copy: destroying marks children, and the list must not change under the loop.
    const std::vector<engine::GameObject*> creatures = spawner->gameObject().children();
    for (auto* child : creatures) scene().Destroy(*child);
  }
  HideObjects();
  numLives_ = maxLives_;
  timesEaten_ = timesJumped_ = timesDoubleJumped_ = timesFlew_ = 0;
  Raise(lifeChangedDelegates, "numLives", numLives_);
  SetFlag(tutorialComplete_, "tutorialComplete", true);
  jumpEnabled = true;
  Raise(timesEatenDelegates, "timesEaten", 0);
  Raise(timesJumpedDelegates, "timesJumped", 0);
  Raise(timesDoubleJumpedDelegates, "timesDoubleJumped", 0);
  Raise(timesFlewDelegates, "timesFlew", 0);
}

}  // namespace game
