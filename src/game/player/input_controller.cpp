/*
 * Polls keyboard and touches each frame and turns them into calls on the jump controller and the
 * game state. Space is tested first, so a frame with both Space and a new touch asks for one jump.
 */
#include "game/player/input_controller.h"

#include "game/flow/game_state.h"
#include "game/player/jump_controller.h"

namespace game {

void InputController::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  jumpController_ = Require<JumpController>();
  previousTouches_ = FingerSet();
  currentTouches_ = FingerSet();
  // Room for more fingers than a screen takes, so scans never allocate.
  previousTouches_.Reserve(16);
  currentTouches_.Reserve(16);
}

bool InputController::HasNewTouch() {
  currentTouches_.Clear();
  bool found = false;
  const engine::Input& in = input();
  for (int i = 0; i < in.TouchCount(); ++i) {
    const int id = in.GetTouch(i).fingerId;
    currentTouches_.Insert(id);
    if (!previousTouches_.Contains(id)) {
      found = true;
      break;
    }
  }
  // This scan becomes the one the next call compares with, and the older set's storage is reused.
  swap(previousTouches_, currentTouches_);
  return found;
}

void InputController::Update() {
  const engine::Input& in = input();
  if (gameState_->jumpEnabled && !gameState_->paused() && !gameState_->gameOver() && !disableKeyboardAndScreen_) {
    if (in.KeyDown(engine::Key::Space)) {
      jumpController_->DoJump();
    } else if (HasNewTouch()) {
      jumpController_->DoJump();
    }
  }
  // Kept outside the jump condition, because Tab must work while jumping is off in the tutorial
  // and after game over. Game over is tested first, so a run that ended during the tutorial
  // restarts.
  if (in.KeyDown(engine::Key::Tab)) {
    if (gameState_->gameOver()) {
      gameState_->Restart();
    } else if (!gameState_->tutorialComplete()) {
      gameState_->CompleteTutorial(true);
    }
  }
}

}  // namespace game
