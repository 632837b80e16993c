/*
 * Turns images and panels into screen quads measured in frame pixels. An image joins the interface
 * system when it starts and leaves it when destroyed; in between, CollectQuads takes its place and
 * canvas order from the RectTransform on the same object and draws nothing without one. A panel
 * adds a border quad, then draws itself as an image.
 */
#include "engine/ui/image.h"

#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Image::Start() {
  if (!sprite.data && !sprite.path.empty()) sprite.data = engine().assets().Load<Sprite>(sprite.path);
  engine().ui().AddImage(*this);
}

void Image::Destroyed() { engine().ui().RemoveImage(*this); }

void Image::CollectQuads(std::vector<DrawQuad>& out) const {
  const auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  UiRect r = rt->PixelRect();
  if (preserveAspect && sprite.data && sprite->height() > 0 && r.size.y > 0) {
    const float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    const Vec2 c = r.Center();
    // The side that is too long shrinks: a square sprite in a 300×100 rectangle is drawn 100×100,
    // around the old centre.
    if (r.size.x / r.size.y > aspect)
      r.size.x = r.size.y * aspect;
    else
      r.size.y = r.size.x / aspect;
    r.min = {c.x - r.size.x / 2, c.y - r.size.y / 2};
  }
  DrawQuad q;
  q.sprite = sprite.data;
  q.screen = true;
  q.center = r.Center();
  q.size = r.size;
  q.color = DrawnColor();
  q.flipX = flipX;
  q.order = rt->SortOrder() + order;
  out.push_back(std::move(q));
}

void Panel::CollectQuads(std::vector<DrawQuad>& out) const {
  const auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  if (borderWidth > 0 && borderColor.a > 0) {
    const UiRect r = rt->PixelRect();
    const float b = borderWidth * rt->Scale();
    DrawQuad q;
    q.screen = true;
    q.center = r.Center();
    // The border is a whole quad behind the image, not a frame: 200 pixels wide with b = 3 makes
    // 206. Both have the same order value, so it is pushed first.
    q.size = {r.size.x + 2 * b, r.size.y + 2 * b};
    q.color = {borderColor.r * stateTint.r, borderColor.g * stateTint.g, borderColor.b * stateTint.b,
               borderColor.a * stateTint.a};
    q.order = rt->SortOrder() + order;
    out.push_back(std::move(q));
  }
  Image::CollectQuads(out);
}

}  // namespace engine
