#pragma once
#include "engine/render/drawable.h"
#include "engine/render/sprite.h"
#include "engine/settings/reflection.h"

namespace engine {

// Draws its object as one quad: the sprite stretched over `size` world units (times
// the object's scale), tinted by `color`; without a sprite, a flat `shape` in `color`.
class SpriteRenderer : public Drawable {
 public:
  Asset<Sprite> sprite;
  Color color;
  int order = 0;
  Vec2 size{1, 1};
  DrawQuad::Shape shape = DrawQuad::Shape::Rect;
  bool flipX = false;

  void VisitSettings(SettingsVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("order", order);
    v("size", size);
    v("shape", shape);
    v("flipX", flipX);
  }
  void Start() override;
  void CollectQuads(std::vector<DrawQuad>& out) const override;
};

}  // namespace engine
