#pragma once
#include "game/creatures/combination_type.h"

namespace game {

// The player's animation, as the jump controller and the player rules drive it.
class IPlayerAnimator {
 public:
  virtual ~IPlayerAnimator() = default;
  virtual void SetNextCombination(const CombinationType& look) = 0;
  virtual void SetCombination(const CombinationType& look) = 0;
  virtual void StartEat() = 0;
  virtual void Eating() = 0;
  virtual void EndEat() = 0;
  virtual void StartDie() = 0;
  virtual void StartJump() = 0;
  virtual void StartDoubleJump() = 0;
  virtual void StartFly() = 0;
  virtual void StartFall() = 0;
  virtual void StartLand() = 0;
};

}  // namespace game
