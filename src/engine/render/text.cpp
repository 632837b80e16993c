#include "engine/render/text.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/render/screen_box.h"

namespace engine {

void Text::Start() {
  // Reports a missing font here, inside the frame loop's error guard.
  if (!font.data && !font.path.empty()) font.data = engine().assets().Load<Font>(font.path);
}

Font* Text::ResolvedFont() const {
  if (font.data) return font.data.get();
  if (font.path.empty()) return nullptr;
  if (resolvedPath_ != font.path) {
    resolvedPath_ = font.path;
    try {
      resolved_ = engine().assets().Load<Font>(font.path);
    } catch (const InvalidOperationError&) {
      // Start reports it; drawing and measuring go on without the text.
      resolved_.reset();
    }
  }
  return resolved_.get();
}

Vec2 Text::MeasuredAt(int pixels) const {
  const Font* f = ResolvedFont();
  if (!f) return {};
  if (f != measuredFont_ || pixels != measuredSize_ || text != measuredText_) {
    measured_ = f->Measure(text, pixels);
    measuredFont_ = f;
    measuredSize_ = pixels;
    measuredText_ = text;
  }
  return measured_;
}

Vec2 Text::AnchorPoint(TextAnchor a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

void Text::CollectQuads(std::vector<DrawQuad>& out) const {
  if (text.empty() || fontSize <= 0) return;
  const auto* rt = GetComponent<ScreenBox>();
  // Free texts keep their frame pixels; elements scale with their canvas.
  const float scale = rt ? rt->Scale() : 1.0f;
  const int pixels = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
  const Vec2 size = MeasuredAt(pixels);
  if (size.x <= 0 && size.y <= 0) return;
  const Vec2 a = AnchorPoint(anchor);
  DrawQuad q;
  q.screen = true;
  // The text's own anchor point sits on its box's (the rectangle, or the frame): its
  // centre is half a text box inwards.
  const Vec2 inward{(0.5f - a.x) * size.x, (0.5f - a.y) * size.y};
  if (rt) {
    const UiRect r = rt->PixelRect();
    q.center = {r.min.x + a.x * r.size.x + offset.x * scale + inward.x,
                r.min.y + a.y * r.size.y + offset.y * scale + inward.y};
    q.order = rt->SortOrder() + order;
  } else {
    q.anchor = a;
    q.center = {offset.x * scale + inward.x, offset.y * scale + inward.y};
    q.order = order;
  }
  q.size = size;
  q.color = color;
  q.text = this;
  q.fontPixels = pixels;
  out.push_back(std::move(q));
}

}  // namespace engine
