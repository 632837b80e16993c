#include "game/ui/score_text.h"

#include <charconv>

#include "game/flow/game_state.h"

namespace game {

void ScoreText::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  subscription_ = gameState_->SubscribeTimesEaten(*this, [this](int eaten) { SetScore(eaten); });
}

void ScoreText::SetScore(int eaten) {
  if (!gameState_->tutorialComplete()) return;
  engine::Text* label = textLabel.Get();
  if (!label) return;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, eaten).ptr;
  // Rebuilt in place: once the string has grown to a score's length it allocates no more.
  std::string& text = label->text;
  text.assign(textPrefix);
  text.append(digits, end);
  label->gameObject().SetActive(true);
  if (engine().Tracing()) engine().Trace("score", {{"name", gameObject().name()}, {"text", text}});
}

}  // namespace game
