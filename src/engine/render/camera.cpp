/*
 * Converts between frame and world positions through the same centre and half height, so the two
 * directions undo each other only when given the same aspect.
 */
#include "engine/render/camera.h"

#include "engine/scene/game_object.h"

namespace engine {

float Camera::HalfHeight(float aspect) const {
  // With orthographicSize 7.5 and minAspect 1.6, an aspect of 0.8 gives 15, so the visible width
  // stays 24.
  if (minAspect > 0 && aspect > 0 && aspect < minAspect) return orthographicSize * minAspect / aspect;
  return orthographicSize;
}

Vec2 Camera::ViewCenter(float aspect) const {
  const Vec2 c = gameObject().Position().xy();
  return {c.x, c.y + (HalfHeight(aspect) - orthographicSize)};
}

Vec2 Camera::ViewportToWorld(Vec2 viewport, float aspect) const {
  const Vec2 c = ViewCenter(aspect);
  const float h = 2 * HalfHeight(aspect);
  return {c.x + (viewport.x - 0.5f) * h * aspect, c.y + (viewport.y - 0.5f) * h};
}

Vec2 Camera::WorldToViewport(Vec2 world, float aspect) const {
  const Vec2 c = ViewCenter(aspect);
  const float h = 2 * HalfHeight(aspect);
  return {0.5f + (world.x - c.x) / (h * aspect), 0.5f + (world.y - c.y) / h};
}

}  // namespace engine
