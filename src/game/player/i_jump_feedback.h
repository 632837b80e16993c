#pragma once

namespace game {

// What the player's moves tell the input device: the squeeze detector buzzes its motor on
// each of them. Found in the scene the way the animator is found on the player's object,
// so the player needs no knowledge of the device.
class IJumpFeedback {
 public:
  virtual ~IJumpFeedback() = default;
  // The player's scene is ready: take the stored thresholds and reset the detector.
  virtual void Initialize() = 0;
  virtual void StartJump() = 0;
  virtual void StartDoubleJump() = 0;
  virtual void StartFly() = 0;
  virtual void StartEat() = 0;
};

}  // namespace game
