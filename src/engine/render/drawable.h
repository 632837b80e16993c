#pragma once
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Sprite;

// One textured or flat-coloured quad in world units, as the renderer draws it.
struct DrawQuad {
  std::shared_ptr<Sprite> sprite;  // null: a flat shape in `color`
  enum class Shape { Rect, Circle } shape = Shape::Rect;
  Vec2 center;                     // world position
  Vec2 size{1, 1};                 // world units, after scale
  float rotation = 0;              // degrees, counter-clockwise
  Color color;                     // multiplies the sprite; alpha included
  bool flipX = false;
  int order = 0;                   // drawing order: lower first
};

// A component that puts quads on the screen (sprite renderers, particle effects).
// The renderer asks every enabled Drawable on a shown object, sorts the quads by
// order (ties keep scene order) and draws them through the camera.
class Drawable : public Component {
 public:
  virtual void CollectQuads(std::vector<DrawQuad>& out) const = 0;
};

}  // namespace engine
