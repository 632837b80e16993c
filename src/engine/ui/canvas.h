#pragma once
#include "engine/core/math.h"
#include "engine/render/screen_box.h"
#include "engine/scene/component.h"

namespace engine {

class Engine;

// The root of a screen-space interface. Its elements are laid out in canvas units
// against a reference resolution (1280×720) and scaled to the frame: the scale keeps the
// whole reference area in view (the smaller of the two ratios), and the canvas takes the
// frame's shape, so anchored elements follow a wider or taller frame.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1280, 720};
  int sortOrder = 0;  // added to the drawing order of its elements (higher: on top)

  void VisitSettings(SettingsVisitor& v) override {
    v("referenceResolution", referenceResolution);
    v("sortOrder", sortOrder);
  }

  // Frame pixels per canvas unit.
  float Scale() const;
  // The whole canvas in canvas units.
  UiRect Rect() const;

  // The same for a frame and a reference resolution (used also by elements without a canvas).
  static float ScaleFor(int frameWidth, int frameHeight, Vec2 reference);
  static float DefaultScale(const Engine& engine);
  static constexpr Vec2 kReference{1280, 720};
};

}  // namespace engine
