#pragma once
#include "engine/core/math.h"

namespace engine {

// A rectangle of the interface in canvas units: +y up, (0,0) the canvas's bottom-left.
struct UiRect {
  Vec2 min;
  Vec2 size;
  Vec2 Center() const { return {min.x + size.x / 2, min.y + size.y / 2}; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

// A place on the frame that a layout above the renderer gives an object (the interface's
// rectangles): a drawable on that object sits in it and scales with it.
class ScreenBox {
 public:
  virtual ~ScreenBox() = default;
  // Frame pixels per layout unit.
  virtual float Scale() const = 0;
  virtual int SortOrder() const = 0;
  // In frame pixels, +y up from the bottom-left.
  virtual UiRect PixelRect() const = 0;
};

}  // namespace engine
