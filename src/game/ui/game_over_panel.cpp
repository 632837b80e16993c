#include "game/ui/game_over_panel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/settings/settings_store.h"
#include "game/flow/game_state.h"

namespace game {

void GameOverPanel::VisitSettings(engine::SettingsVisitor& v) {
  v("panel", panel);
  v("scoreText", scoreText);
  v("bestText", bestText);
  v("newBest", newBest);
  v("scorePrefix", scorePrefix);
  v("bestPrefix", bestPrefix);
  v("bestScoreKey", bestScoreKey);
  v("fadeInTime", fadeInTime);
}

void GameOverPanel::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  best_ = ReadBest();
  wasOver_ = gameState_->gameOver();
}

// A stored best that is no score (negative, not a number) counts as none; it is replaced
// by the first score that beats it. A float (a hand-edited file) reads as its whole part.
int GameOverPanel::ReadBest() {
  engine::SettingsStore& store = engine().settingsStore();
  if (!store.HasKey(bestScoreKey)) return 0;
  const float stored = store.GetFloat(bestScoreKey, 0);
  if (!std::isfinite(stored) || stored < 0) {
    engine::Log("The stored " + bestScoreKey + " is not a score; it counts as 0");
    return 0;
  }
  return stored >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(stored);
}

int GameOverPanel::RunScore() const { return gameState_->tutorialComplete() ? gameState_->timesEaten() : 0; }

bool GameOverPanel::RecordBest() {
  const int score = RunScore();
  if (score <= best_) return false;
  best_ = score;
  engine::SettingsStore& store = engine().settingsStore();
  store.SetInt(bestScoreKey, best_);
  store.Save();
  return true;
}

void GameOverPanel::Update() {
  const bool over = gameState_->gameOver();
  if (over && !wasOver_) Show();
  wasOver_ = over;
  if (elapsed_ < 0) return;
  // Real time: the game is paused from game over on.
  elapsed_ += time().unscaledDeltaTime;
  const float f = fadeInTime > 0 ? std::min(elapsed_ / fadeInTime, 1.0f) : 1.0f;
  ApplyFade(f);
  if (f >= 1) elapsed_ = -1;
}

void GameOverPanel::Show() {
  const bool beaten = RecordBest();
  const int score = RunScore();
  if (engine::Text* t = scoreText.Get()) t->text = scorePrefix + std::to_string(score);
  if (engine::Text* t = bestText.Get()) t->text = bestPrefix + std::to_string(best_);
  // A new best stands in the best score's place (the two are the same number then).
  if (engine::GameObject* o = newBest.Get()) o->SetActive(beaten);
  if (engine::Text* t = bestText.Get()) t->gameObject().SetActive(!beaten);
  engine::GameObject* root = panel.Get();
  if (root && !root->ActiveSelf()) root->SetActive(true);
  if (root) faded_.Take(*root);
  elapsed_ = 0;
  ApplyFade(fadeInTime > 0 ? 0.0f : 1.0f);
  if (fadeInTime <= 0) elapsed_ = -1;
  engine().Trace("gameOverPanel", {{"score", score}, {"best", best_}, {"newBest", beaten}});
}

void GameOverPanel::ApplyFade(float f) {
  fade_ = f;
  faded_.Apply(f);
}

// A phone may end a game in the background without a word: what the run reached is kept.
void GameOverPanel::ApplicationPaused(bool paused) {
  if (paused && !gameState_->gameOver()) RecordBest();
}

void GameOverPanel::ApplicationQuit() {
  if (!gameState_->gameOver()) RecordBest();
}

}  // namespace game
