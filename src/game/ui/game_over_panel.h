#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "game/ui/fade_group.h"

namespace game {

class GameState;

// What the game says when it is over: the scene dims and a panel shows the run's score,
// the best score and how to play again. The panel is the game state's game-over screen
// (`panel`, shown by the game state); this component lives outside it, on an object that
// is always shown, so it sees the moment the game ends and keeps the best score.
//
// The best score is kept in the settings store under `bestScoreKey`. It only ever rises:
// it is written when a scored run beats it, at game over, or when the application quits
// or goes to the background in the middle of such a run.
class GameOverPanel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> scoreText;
  engine::Ref<engine::Text> bestText;
  engine::Ref<engine::GameObject> newBest;  // shown when the run set the best score
  std::string scorePrefix = "Score: ";
  std::string bestPrefix = "Best: ";
  std::string bestScoreKey = "bestScore";
  // The panel and everything in it fade in over this many real seconds (0 or less: at once).
  float fadeInTime = 0.4f;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;
  void ApplicationPaused(bool paused) override;
  void ApplicationQuit() override;

  int bestScore() const { return best_; }
  // 0 before the fade starts, 1 once it is done.
  float fade() const { return fade_; }

 private:
  int ReadBest();
  // The score of the scored run under way (0 in the tutorial).
  int RunScore() const;
  bool RecordBest();
  void Show();
  void ApplyFade(float f);

  engine::Ref<GameState> gameState_;
  int best_ = 0;
  bool wasOver_ = false;
  float elapsed_ = -1;  // < 0: not fading
  float fade_ = 0;
  FadeGroup faded_;
};

}  // namespace game
