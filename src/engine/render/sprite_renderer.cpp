#include "engine/render/sprite_renderer.h"

#include <cmath>

#include "engine/engine.h"

namespace engine {

void SpriteRenderer::Start() {
  // A path set in code rather than through the scene file is loaded here.
  if (!sprite.data && !sprite.path.empty()) sprite.data = engine().assets().Load<Sprite>(sprite.path);
}

void SpriteRenderer::CollectQuads(std::vector<DrawQuad>& out) const {
  const GameObject& o = gameObject();
  const Vec2 scale = o.LossyScale();
  DrawQuad q;
  q.sprite = sprite.data;
  q.shape = shape;
  q.center = o.Position().xy();
  q.size = {std::fabs(size.x * scale.x), std::fabs(size.y * scale.y)};
  q.rotation = o.Rotation();
  q.color = color;
  // A negative scale mirrors, as flipX does.
  q.flipX = flipX != (size.x * scale.x < 0);
  q.flipY = size.y * scale.y < 0;
  q.order = order;
  out.push_back(std::move(q));
}

}  // namespace engine
