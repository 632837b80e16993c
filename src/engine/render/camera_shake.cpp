/*
 * Moves its object around a stored rest position on each Update while a shake runs; elapsed_ is
 * both the clock and, at -1, the idle mark.
 */
#include "engine/render/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

void CameraShake::Start() { rest_ = gameObject().localPosition; }

void CameraShake::Shake(float amplitude, float duration) {
  // Written as negations so that NaN is turned away too; a positive duration_ keeps the later
  // divisions valid.
  if (!(duration > 0) || !(amplitude > 0)) return;
  const float left = Shaking() ? amplitude_ * (1 - elapsed_ / duration_) : 0;
  if (left >= amplitude) return;
  amplitude_ = amplitude;
  duration_ = duration;
  elapsed_ = 0;
}

void CameraShake::Update() {
  if (!Shaking()) return;
  elapsed_ += time().unscaledDeltaTime;
  if (elapsed_ >= duration_) {
    elapsed_ = -1;
    // Set back exactly, so no offset is left behind.
    gameObject().localPosition = rest_;
    return;
  }
  // Two wobbles a little apart in frequency, so the shake does not run along a line.
  const float fade = 1 - elapsed_ / duration_;
  const float a = amplitude_ * fade * fade;
  const float t = 6.2831853f * frequency * elapsed_;
  gameObject().localPosition = rest_ + Vec3{a * std::sin(t), a * std::cos(1.37f * t), 0};
}

}  // namespace engine
