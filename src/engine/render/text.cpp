#include "engine/render/text.h"

#include "engine/engine.h"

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

Vec2 Text::Measured() const {
  const Font* f = ResolvedFont();
  if (!f) return {};
  if (f != measuredFont_ || fontSize != measuredSize_ || text != measuredText_) {
    measured_ = f->Measure(text, fontSize);
    measuredFont_ = f;
    measuredSize_ = fontSize;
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
  const Vec2 size = Measured();
  if (size.x <= 0 && size.y <= 0) return;
  const Vec2 a = AnchorPoint(anchor);
  DrawQuad q;
  q.screen = true;
  q.anchor = a;
  // The text's own anchor point sits on the frame's: its centre is half a box inwards.
  q.center = {offset.x + (0.5f - a.x) * size.x, offset.y + (0.5f - a.y) * size.y};
  q.size = size;
  q.color = color;
  q.order = order;
  q.text = this;
  out.push_back(std::move(q));
}

}  // namespace engine
