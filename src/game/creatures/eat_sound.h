#pragma once
#include "engine/animation/animator.h"

namespace game {

// On a state of the player's animation state machine: entering it plays the eating
// sound (the IPlayerAnimator's Eating) of the animated object or its nearest ancestor.
class EatSound : public engine::StateBehaviour {
 public:
  void StateEntered(engine::Animator& animator, std::string_view state) override;
};

}  // namespace game
