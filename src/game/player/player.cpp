#include "game/player/player.h"

#include "game/creatures/i_player_animator.h"
#include "game/creatures/npc.h"
#include "game/flow/game_state.h"
#include "game/player/combinations_to_jumps.h"
#include "game/player/i_jump_feedback.h"
#include "game/player/invulnerable_behavior.h"
#include "game/player/jump_controller.h"

namespace game {

void Player::Start() {
  gameState_ = engine::MakeRef(scene().FindObjectOfType<GameState>());
  animator_ = GetComponent<IPlayerAnimator>();
  invulnerability_ = engine::MakeRef(GetComponent<InvulnerableBehavior>());
  jumpController_ = engine::MakeRef(GetComponent<JumpController>());
  jumpTable_ = engine::MakeRef(GetComponent<CombinationsToJumps>());
  squeezeDetector_ = Find<IJumpFeedback>(Where::Scene);
  audioSource_ = engine::MakeRef(GetComponent<engine::AudioSource>());
  // The start look jumps as the same look eaten would: the table decides (merged on the first frame on the ground).
  if (jumpController_ && jumpTable_) jumpController_->SetNextJumpSettings(jumpTable_->GetJumpSettings(combinationType));
  if (animator_) animator_->SetCombination(combinationType);
}

void Player::EatNpc(Npc& npc) {
  if (gameState_->paused() || gameState_->gameOver()) return;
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
  if (jumpController_ && jumpTable_) jumpController_->SetNextJumpSettings(jumpTable_->GetJumpSettings(look));
  if (squeezeDetector_) squeezeDetector_->StartEat();
}

void Player::CannotEatNpc(Npc& npc) {
  if (gameState_->paused() || gameState_->gameOver() || invulnerability_->IsInvulnerable()) return;
  if (audioSource_) {
    audioSource_->Stop();
    audioSource_->clip = painSound;
    if (audioSource_->enabled) audioSource_->Play();
  }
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
