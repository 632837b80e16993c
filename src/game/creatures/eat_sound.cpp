/*
 * Passes the entry into an animation state on to the player's Eating call, looking the player up
 * afresh on each entry.
 */
#include "game/creatures/eat_sound.h"

#include "engine/engine.h"
#include "game/creatures/i_player_animator.h"

namespace game {

void EatSound::StateEntered(engine::Animator& animator, std::string_view) {
  auto* player = animator.gameObject().GetComponentInParent<IPlayerAnimator>();
  if (!player) throw engine::InvalidOperationError("EatSound needs an IPlayerAnimator on its object or its parents");
  player->Eating();
}

}  // namespace game
