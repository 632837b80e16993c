/*
 * Applies the outcome of touching a creature: EatNpc takes over its look and queues the jump
 * settings that go with it, while CannotEatNpc costs a life or ends the game. Both act only after
 * a successful start, outside pause and before game over. The animator, jump controller, jump
 * table and audio source are optional, so each use is guarded.
 */
#include "game/player/player.h"

#include "game/creatures/i_player_animator.h"
#include "game/creatures/npc.h"
#include "game/flow/game_state.h"
#include "game/player/combinations_to_jumps.h"
#include "game/player/invulnerable_behavior.h"
#include "game/player/jump_controller.h"

namespace game {

void Player::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  invulnerability_ = Require<InvulnerableBehavior>();
  // The jump controller reports a missing animator; the rules play on without the look.
  animator_ = Find<IPlayerAnimator>();
  jumpController_ = Find<JumpController>();
  jumpTable_ = Find<CombinationsToJumps>();
  audioSource_ = Find<engine::AudioSource>();
  // The start look jumps as the same look eaten would: the table decides (merged on the first frame on the ground).
  if (jumpController_ && jumpTable_) jumpController_->SetNextJumpSettings(jumpTable_->GetJumpSettings(combinationType));
  if (animator_) animator_->SetCombination(combinationType);
}

void Player::EatNpc(Npc& npc) {
  if (!Started() || gameState_->paused() || gameState_->gameOver()) return;
  gameState_->IncrementTimesEaten();
  npc.BeEaten();
  const CombinationType look = npc.combinationType;
  combinationType = look;
  engine().Trace("eaten", {{"name", npc.gameObject().name()},
                           {"look", Describe(look)},
                           {"timesEaten", gameState_->timesEaten()}});
  if (animator_) {
    animator_->StartEat();
    animator_->SetNextCombination(look);
  }
  // Eaten in mid-air, the look shows its effect on jumping only after the landing, when the jump
  // controller merges these settings.
  if (jumpController_ && jumpTable_) jumpController_->SetNextJumpSettings(jumpTable_->GetJumpSettings(look));
  // Last, so that handlers already see the new combinationType.
  eatenDelegates_.Invoke();
}

void Player::CannotEatNpc(Npc& npc) {
  if (!Started() || gameState_->paused() || gameState_->gameOver() || invulnerability_->IsInvulnerable()) return;
  if (audioSource_) {
    audioSource_->Stop();
    audioSource_->clip = painSound;
    if (audioSource_->enabled) audioSource_->Play();
  }
  // Decided before LoseLife runs: a hit with 1 life left takes that life, and a hit with 0 left
  // ends the game.
  const bool last = gameState_->numLives() <= 0;
  if (last) {
    gameState_->GameOver();
  } else {
    gameState_->LoseLife();
    invulnerability_->BecomeInvulnerable();
  }
  engine().Trace("hurt", {{"name", npc.gameObject().name()},
                          {"look", Describe(npc.combinationType)},
                          {"numLives", gameState_->numLives()},
                          {"gameOver", last}});
}

}  // namespace game
