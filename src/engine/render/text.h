#pragma once
#include <span>
#include <string>

#include "engine/render/drawable.h"
#include "engine/render/font.h"
#include "engine/settings/reflection.h"

namespace engine {

// Which point of the frame a text hangs from; the same point of the text's own box
// sits there (a "topLeft" text grows right and down from the top-left corner).
enum class TextAnchor { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

inline std::span<const char* const> EnumNames(TextAnchor) {
  static constexpr const char* names[] = {"topLeft", "top",        "topRight", "left",       "center",
                                          "right",   "bottomLeft", "bottom",   "bottomRight"};
  return names;
}

// A line (or lines, split at '\n') of screen-space text, an element of the interface.
// With a RectTransform on its object the text sits in that rectangle, `anchor` saying
// where in it (and `offset` moving it); without one it hangs from the `anchor` point of
// the frame, in frame pixels. In a rectangle it is scaled with its canvas. The game writes `text` and `color` whenever it likes; an unchanged text
// is drawn from the texture made for it, so it costs nothing per frame beyond the copy.
class Text : public Drawable {
 public:
  std::string text;
  int fontSize = 32;                   // pixels
  Color color;
  TextAnchor anchor = TextAnchor::Center;
  Vec2 offset;                         // pixels from the anchor, +y up
  int order = 0;                       // among screen quads
  Asset<Font> font{"fonts/DejaVuSans.ttf", nullptr};

  void VisitSettings(SettingsVisitor& v) override {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("anchor", anchor);
    v("offset", offset);
    v("order", order);
    v("font", font);
  }
  void Start() override;
  void CollectQuads(std::vector<DrawQuad>& out) const override;

  // The size the current text needs, in pixels (the interface's units): what a box
  // fitted to the text is sized by.
  float PreferredWidth() const { return Measured().x; }
  float PreferredHeight() const { return Measured().y; }

  // The font the text is drawn with (loaded on first use); null if it cannot be loaded.
  Font* ResolvedFont() const;
  // The anchor as a point of the frame, (0,0) bottom-left to (1,1) top-right.
  static Vec2 AnchorPoint(TextAnchor anchor);

 private:
  Vec2 Measured() const { return MeasuredAt(fontSize); }
  Vec2 MeasuredAt(int pixels) const;

  mutable std::shared_ptr<Font> resolved_;
  mutable std::string resolvedPath_;
  mutable std::string measuredText_;
  mutable int measuredSize_ = -1;
  mutable const Font* measuredFont_ = nullptr;
  mutable Vec2 measured_;
};

}  // namespace engine
