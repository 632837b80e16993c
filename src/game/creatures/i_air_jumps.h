#pragma once

namespace game {

// What a jump pressed in the air does with the player's jump settings of the moment:
// whoever explains the controls says only what the player can do. The jump controller
// holds the settings; the interface lives here so that the interface layer needs no
// knowledge of the player.
class IAirJumps {
 public:
  virtual ~IAirJumps() = default;
  virtual bool CanDoubleJump() const = 0;
  virtual bool CanHover() const = 0;
};

}  // namespace game
