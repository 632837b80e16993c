#include "game/creatures/animation_component_controller.h"

#include "game/flow/game_state.h"

namespace game {

void AnimationComponentController::Start() {
  gameState_ = scene().FindObjectOfType<GameState>();
  audioSource_ = GetComponent<engine::AudioSource>();
}

void AnimationComponentController::SetCombination(const CombinationType& look) { combination_ = look; }

void AnimationComponentController::StartEat() {
  gameState_->jumpEnabled = false;
  Fire("Eat");
  eatElapsed_ = 0;
  eatSoundPlayed_ = false;
}

void AnimationComponentController::Eating() {
  if (!audioSource_) return;
  audioSource_->Stop();
  audioSource_->clip = eatSound;
  if (audioSource_->enabled) audioSource_->Play();
}

void AnimationComponentController::EndEat() {
  lastTrigger_ = "";
  eatElapsed_ = -1;
  gameState_->jumpEnabled = true;
  SetCombination(nextCombination_);
}

void AnimationComponentController::Update() {
  if (eatElapsed_ < 0) return;
  eatElapsed_ += time().deltaTime;
  if (!eatSoundPlayed_ && eatElapsed_ >= eatSoundTime) {
    eatSoundPlayed_ = true;
    Eating();
  }
  if (eatElapsed_ >= eatTime) EndEat();
}

}  // namespace game
