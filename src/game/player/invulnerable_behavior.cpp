/*
 * Runs a countdown after a hit and fades the player's sprites down and up until it ends.
 * BecomeInvulnerable starts the countdown, AfterUpdate advances it and works out the alpha, and
 * SetAlpha writes that to the parts collected in Start.
 */
#include "game/player/invulnerable_behavior.h"

#include <algorithm>

#include "game/flow/game_state.h"

namespace game {

void InvulnerableBehavior::Start() {
  downward_ = true;
  invulnerableTimeRemaining_ = 0;
  alphaTimeRemaining_ = downwardTime;
  gameState_ = Require<GameState>(Where::Scene);
  std::vector<engine::SpriteRenderer*> found;
  gameObject().GetComponentsInChildren(found);
  parts_.clear();
  for (auto* s : found) parts_.push_back(Part{engine::MakeRef(s)});
}

void InvulnerableBehavior::BecomeInvulnerable() {
  // A call during a running blink renews the full time but leaves the current fade alone, so the
  // blink does not skip.
  if (invulnerableTimeRemaining_ <= 0) {
    downward_ = true;
    alphaTimeRemaining_ = downwardTime;
  }
  invulnerableTimeRemaining_ = invulnerableTime;
}

void InvulnerableBehavior::AfterUpdate() {
  // While paused or over, the parts show opaque and neither timer advances.
  if (gameState_->paused() || gameState_->gameOver()) {
    SetAlpha(1.0f);
    return;
  }
  if (invulnerableTimeRemaining_ <= 0) return;
  const float dt = time().deltaTime;
  invulnerableTimeRemaining_ -= dt;
  if (invulnerableTimeRemaining_ <= 0) {
    SetAlpha(1.0f);
    return;
  }
  alphaTimeRemaining_ -= dt;
  float alpha;
  if (alphaTimeRemaining_ <= 0) {
    alpha = downward_ ? downAlpha : upAlpha;
    downward_ = !downward_;
    alphaTimeRemaining_ = downward_ ? downwardTime : upwardTime;
  } else {
    // t is the share of the fade still to go. Fading down with 0.1 of 0.25 seconds left, t is 0.4
    // and alpha is 0.25 * 0.6 + 1 * 0.4 = 0.55.
    const float t = std::clamp(alphaTimeRemaining_ / (downward_ ? downwardTime : upwardTime), 0.0f, 1.0f);
    const float start = downward_ ? upAlpha : downAlpha;
    const float end = downward_ ? downAlpha : upAlpha;
    alpha = end * (1 - t) + start * t;
  }
  SetAlpha(alpha);
}

void InvulnerableBehavior::SetAlpha(float alpha) {
  for (Part& part : parts_) {
    engine::SpriteRenderer* sprite = part.renderer.Get();
    if (!sprite) continue;
    // Exact comparison works because writtenAlpha is a copy of the value stored in the sprite.
    // Without this test, a part faded to 0.25 by the blink would pass for a hidden one and stay
    // faint.
    const bool untouchedSince = part.written && sprite->color.a == part.writtenAlpha;
    const float own = untouchedSince ? part.ownAlpha : sprite->color.a;
    if (own < animationAlphaThreshold) {
      part.written = false;
      continue;
    }
    part.ownAlpha = own;
    part.writtenAlpha = alpha;
    part.written = true;
    sprite->color.a = alpha;
  }
}

}  // namespace game
