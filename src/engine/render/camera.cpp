#include "engine/render/camera.h"

#include "engine/scene/game_object.h"

namespace engine {

Vec2 Camera::ViewportToWorld(Vec2 viewport, float aspect) const {
  const Vec2 c = gameObject().Position().xy();
  const float h = 2 * orthographicSize;
  return {c.x + (viewport.x - 0.5f) * h * aspect, c.y + (viewport.y - 0.5f) * h};
}

Vec2 Camera::WorldToViewport(Vec2 world, float aspect) const {
  const Vec2 c = gameObject().Position().xy();
  const float h = 2 * orthographicSize;
  return {0.5f + (world.x - c.x) / (h * aspect), 0.5f + (world.y - c.y) / h};
}

}  // namespace engine
