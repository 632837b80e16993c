#pragma once
#include "engine/render/drawable.h"
#include "engine/render/sprite.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// A picture or a flat colour filling its element's rectangle (needs a RectTransform on
// its object). `color` tints the sprite, alpha included; a control's look multiplies in
// through `stateTint`, which only the control writes.
class Image : public Drawable {
 public:
  Asset<Sprite> sprite;
  Color color;
  int order = 0;
  bool preserveAspect = false;  // the sprite keeps its shape, centred in the rectangle
  bool flipX = false;           // mirrored left to right
  // A press on a shown raycast target belongs to the interface, control or not (a
  // page's backdrop keeps presses away from the game behind it).
  bool raycastTarget = false;
  Color stateTint;

  void VisitSettings(SettingsVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("order", order);
    v("preserveAspect", preserveAspect);
    v("flipX", flipX);
    v("raycastTarget", raycastTarget);
  }
  void Start() override;
  void Destroyed() override;
  void CollectQuads(std::vector<DrawQuad>& out) const override;

  Color DrawnColor() const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a};
  }
};

// A flat rectangle with an optional border: the background of pages and boxes.
class Panel : public Image {
 public:
  Color borderColor{0, 0, 0, 0};
  float borderWidth = 0;  // canvas units

  void VisitSettings(SettingsVisitor& v) override {
    Image::VisitSettings(v);
    v("borderColor", borderColor);
    v("borderWidth", borderWidth);
  }
  void CollectQuads(std::vector<DrawQuad>& out) const override;
};

}  // namespace engine
