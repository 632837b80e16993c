/*
 * Counts real seconds down from the end of the tutorial and writes the matching time scale each
 * frame until they run out.
 */
#include "game/flow/game_difficulty.h"

#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/world/game_util.h"

namespace game {

void GameDifficulty::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  timeRemaining = timeTillEndRatio;
}

void GameDifficulty::Update() {
  const GameState* state = gameState_.Get();
  // Pausing does not stop this ramp.
  if (!state || !state->tutorialComplete() || state->gameOver()) return;
  if (timeRemaining < 0) return;
  // Unscaled time, because the scale set below would otherwise speed up its own countdown.
  timeRemaining -= time().unscaledDeltaTime;
  const float w = GameUtil::BlendWeight(0, timeTillEndRatio, timeRemaining);
  const float scale = GameUtil::Blend(startTimeRatio, endTimeRatio, 1 - w);
  engine().SetTimeScale(scale);
  LogTimeScale("TimeScale: ", scale);
}

}  // namespace game
