/*
 * Ends the player's eat when the animator enters a state carrying this behaviour, through the
 * IPlayerAnimator found from the animated object upwards.
 */
#include "game/creatures/eat_animation.h"

#include "engine/engine.h"
#include "game/creatures/i_player_animator.h"

namespace game {

void EatAnimation::StateEntered(engine::Animator& animator, std::string_view) {
  auto* player = animator.gameObject().GetComponentInParent<IPlayerAnimator>();
  if (!player)
    throw engine::InvalidOperationError("EatAnimation needs an IPlayerAnimator on its object or its parents");
  player->EndEat();
}

}  // namespace game
