#pragma once
#include "game/creatures/combination_type.h"

namespace game {

// The look that decides which creatures the player may eat: the player's current one,
// which changes at the moment of an eat. The player rules hold it; creatures read it
// through this, so they need no knowledge of the player.
class IPlayerLook {
 public:
  virtual ~IPlayerLook() = default;
  virtual const CombinationType& CurrentLook() const = 0;
};

}  // namespace game
