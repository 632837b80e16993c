#pragma once
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

// Shakes its object (a camera, as a rule) about the position it had at start: a
// short, decaying wobble on real time, so it also ends while the game is paused.
class CameraShake : public Component {
 public:
  float frequency = 23.0f;  // wobbles per second

  void VisitSettings(SettingsVisitor& v) override { v("frequency", frequency); }
  void Start() override;
  void Update() override;

  // Starts a shake of `amplitude` world units that fades out over `duration` seconds;
  // a stronger shake under way is kept.
  void Shake(float amplitude, float duration);
  bool Shaking() const { return elapsed_ >= 0; }

 private:
  Vec3 rest_;
  float amplitude_ = 0;
  float duration_ = 0;
  float elapsed_ = -1;
};

}  // namespace engine
