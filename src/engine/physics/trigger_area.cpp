/*
 * Places an area in the world from its object's position and scale, then tests two areas for
 * overlap by shape pair. Touching edges count as overlap in every pairing.
 */
#include "engine/physics/trigger_area.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"

namespace engine {

Vec2 TriggerArea::WorldCenter() const {
  const Vec2 scale = gameObject().LossyScale();
  const Vec3 p = gameObject().Position();
  // A negative scale mirrors the offset, whereas the sizes below take absolute values and stay
  // non-negative.
  return {p.x + offset.x * scale.x, p.y + offset.y * scale.y};
}

Vec2 TriggerArea::WorldHalfSize() const {
  const Vec2 scale = gameObject().LossyScale();
  return {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
}

float TriggerArea::WorldRadius() const {
  const Vec2 scale = gameObject().LossyScale();
  // The larger axis scale wins, so a circle stays round: radius 0.5 at scale (2, 3) gives 1.5.
  return std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.y));
}

namespace {

bool BoxCircle(Vec2 boxCenter, Vec2 half, Vec2 circleCenter, float r) {
  // Clamping the circle's centre to the box gives the nearest box point; a centre inside gives
  // distance zero.
  const float nx = std::clamp(circleCenter.x, boxCenter.x - half.x, boxCenter.x + half.x);
  const float ny = std::clamp(circleCenter.y, boxCenter.y - half.y, boxCenter.y + half.y);
  const float dx = circleCenter.x - nx, dy = circleCenter.y - ny;
  return dx * dx + dy * dy <= r * r;
}

}  // namespace

bool TriggerArea::Overlaps(const TriggerArea& other) const {
  const Vec2 a = WorldCenter(), b = other.WorldCenter();
  if (shape == TriggerShape::Box && other.shape == TriggerShape::Box) {
    const Vec2 ha = WorldHalfSize(), hb = other.WorldHalfSize();
    return std::fabs(a.x - b.x) <= ha.x + hb.x && std::fabs(a.y - b.y) <= ha.y + hb.y;
  }
  if (shape == TriggerShape::Circle && other.shape == TriggerShape::Circle) {
    const float r = WorldRadius() + other.WorldRadius();
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= r * r;
  }
  if (shape == TriggerShape::Box) return BoxCircle(a, WorldHalfSize(), b, other.WorldRadius());
  // Only circle against box is left, so the arguments swap.
  return BoxCircle(b, other.WorldHalfSize(), a, WorldRadius());
}

}  // namespace engine
