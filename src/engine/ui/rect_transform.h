#pragma once
#include "engine/core/math.h"
#include "engine/render/screen_box.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"

namespace engine {

// Where an interface element lies, relative to its parent's rectangle (or its canvas):
//   anchorMin, anchorMax  points of the parent's rectangle, 0..1 ((0,0) bottom-left); apart,
//                         the element stretches with the parent
//   pivot                 the element's own point (0..1) that `offset` places
//   offset                canvas units from the anchors' point to the pivot, +y up
//   size                  canvas units added to the anchors' span (the whole size when
//                         both anchors are one point)
class RectTransform : public Component, public ScreenBox {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offset;
  Vec2 size{100, 100};

  void VisitSettings(SettingsVisitor& v) override {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("offset", offset);
    v("size", size);
  }

  // The element's rectangle in canvas units.
  UiRect Rect() const;
  // The canvas above it; null when there is none (then the default reference is used).
  const Canvas* canvas() const;
  // Frame pixels per canvas unit.
  float Scale() const override;
  int SortOrder() const override;
  // Its rectangle in frame pixels (+y up from the bottom-left).
  UiRect PixelRect() const override;

  // The rectangle of `object`'s parent chain as a layout sees it.
  static UiRect ParentRect(const GameObject& object);
};

}  // namespace engine
