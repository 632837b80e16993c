#pragma once
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Sprite;
class Text;

// One textured or flat-coloured quad, as the renderer draws it.
//
// World quads (the default) are in world units, +y up, seen through the camera.
// Screen quads (`screen` true, the user interface) are in pixels of the frame, +y up,
// measured from the point `anchor` of the frame ((0,0) bottom-left, (1,1) top-right),
// and are drawn after every world quad.
// A rectangle of a sprite's pixels, from its top-left corner.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct DrawQuad {
  std::shared_ptr<Sprite> sprite;  // null: a flat shape in `color`
  PixelRect source;                // the part of the sprite drawn (an atlas tile); w 0: all of it
  enum class Shape { Rect, Circle } shape = Shape::Rect;
  Vec2 center;                     // world position, or pixels from the anchor
  Vec2 size{1, 1};                 // world units after scale, or pixels
  float rotation = 0;              // degrees, counter-clockwise
  Color color;                     // multiplies the sprite; alpha included
  bool flipX = false;
  bool flipY = false;
  bool opaque = false;             // every pixel drawn is opaque (a ground tile): drawn without blending
  int order = 0;                   // drawing order: lower first
  bool screen = false;
  Vec2 anchor;                     // screen quads only
  const Text* text = nullptr;      // a text element, drawn from its rendered text (screen quads)
  int fontPixels = 0;              // text: drawn at this pixel size (0: the text's fontSize)
  // A polyline instead of a quad (screen quads only): `pointCount` points in pixels from the
  // anchor, +y up, `thickness` pixels wide. The points belong to the drawable and stay put
  // until the frame is drawn.
  const Vec2* points = nullptr;
  int pointCount = 0;
  float thickness = 1;
};

inline std::span<const char* const> EnumNames(DrawQuad::Shape) {
  static constexpr const char* names[] = {"rect", "circle"};
  return names;
}

// The part of the world a camera shows, in world units.
struct ViewRect {
  Vec2 min, max;
};

// What a frame drew: its quads in drawing order and the view they were seen through
// (background, camera centre, pixels per world unit). A measurement draws them again
// without the game, for the floor of a frame; texts are held by pointer, so a recorded
// frame is drawn again before its scene changes.
struct RecordedFrame {
  Color background;
  float pixelsPerUnit = 0;
  Vec2 center;
  std::vector<DrawQuad> quads;
};

// A component that puts quads on the screen (sprite renderers, particle effects, text).
// The renderer asks every enabled Drawable on a shown object, sorts the quads by
// order (ties keep scene order), world quads before screen quads, and draws them.
class Drawable : public Component {
 public:
  Drawable() { KeepIn(Drawn); }
  virtual void CollectQuads(std::vector<DrawQuad>& out) const = 0;
  // What the renderer calls: drawables with many quads (tile grids) leave out what lies
  // outside `view`; the others give everything.
  virtual void CollectVisibleQuads(std::vector<DrawQuad>& out, const ViewRect& view) const {
    (void)view;
    CollectQuads(out);
  }
};

}  // namespace engine
