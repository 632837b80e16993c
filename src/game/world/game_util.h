#pragma once
// Blending two values by a weight, and the weight of a position inside an interval.

namespace game::GameUtil {

// With w clamped to [0, 1]: (1 - w) × b + w × a, so w = 1 gives a and w = 0 gives b.
inline float Blend(float a, float b, float w) {
  const float clamped = w < 0 ? 0.0f : (w > 1 ? 1.0f : w);
  return (1 - clamped) * b + clamped * a;
}

// The weight of a for x between a and b: 1 at or below a, 0 at or above b, linear
// between. For a >= b it is a step (x <= a is tested first), and never divides.
inline float BlendWeight(float a, float b, float x) {
  if (x <= a) return 1;
  if (x >= b) return 0;
  return (b - x) / (b - a);
}

}  // namespace game::GameUtil
