#pragma once
#include "engine/animation/animator.h"

namespace game {

// On the state of the player's animation state machine that ends the eat: entering it
// ends the eat (the IPlayerAnimator's EndEat: jumping back on, the eaten look shown).
class EatAnimation : public engine::StateBehaviour {
 public:
  void StateEntered(engine::Animator& animator, std::string_view state) override;
};

}  // namespace game
