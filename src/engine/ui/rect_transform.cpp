/*
 * Places an element by climbing its parents: Rect asks ParentRect, which asks the nearest placed
 * ancestor for its own Rect, until a canvas or the frame ends the recursion. Results stay in
 * canvas units until PixelRect applies the scale. Nothing is cached, so a changed parent counts
 * from the next call.
 */
#include "engine/ui/rect_transform.h"

#include "engine/engine.h"

namespace engine {

const Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

float RectTransform::Scale() const {
  const Canvas* c = canvas();
  return c ? c->Scale() : Canvas::DefaultScale(engine());
}

int RectTransform::SortOrder() const {
  const Canvas* c = canvas();
  return c ? c->sortOrder : 0;
}

// On an ancestor with both components the RectTransform wins. A canvas on the object itself counts
// only when no ancestor has either.
UiRect RectTransform::ParentRect(const GameObject& object) {
  for (const GameObject* p = object.parent(); p; p = p->parent()) {
    if (auto* rt = p->GetComponent<RectTransform>()) return rt->Rect();
    if (auto* c = p->GetComponent<Canvas>()) return c->Rect();
  }
  if (auto* c = object.GetComponent<Canvas>()) return c->Rect();
  Platform& platform = object.scene().engine().platform();
  const float s = Canvas::DefaultScale(object.scene().engine());
  return {{0, 0}, {static_cast<float>(platform.FrameWidth()) / s, static_cast<float>(platform.FrameHeight()) / s}};
}

UiRect RectTransform::Rect() const {
  const UiRect parent = ParentRect(gameObject());
  const Vec2 a0{parent.min.x + anchorMin.x * parent.size.x, parent.min.y + anchorMin.y * parent.size.y};
  const Vec2 a1{parent.min.x + anchorMax.x * parent.size.x, parent.min.y + anchorMax.y * parent.size.y};
  // With anchors 0 and 1 across a 1280 wide parent, size.x = -40 gives 1240; a centred pivot
  // without offset then leaves 20 on each side.
  const Vec2 sz{a1.x - a0.x + size.x, a1.y - a0.y + size.y};
  const Vec2 pivotAt{a0.x + (a1.x - a0.x) * pivot.x + offset.x, a0.y + (a1.y - a0.y) * pivot.y + offset.y};
  return {{pivotAt.x - pivot.x * sz.x, pivotAt.y - pivot.y * sz.y}, sz};
}

UiRect RectTransform::PixelRect() const {
  const UiRect r = Rect();
  const float s = Scale();
  return {r.min * s, r.size * s};
}

}  // namespace engine
