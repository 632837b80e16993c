#pragma once
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

// The orthographic view of the world: its object's position is the centre of the
// frame, and the frame shows 2 × orthographicSize world units from bottom to top.
// The renderer uses the first shown, enabled camera of the scene.
//
// `minAspect` (0: off) keeps a narrower frame from cutting the sides: a frame narrower
// than that shape shows the width that shape would, and the extra height goes above the
// view's bottom edge, which stays where it is (the ground stays at the bottom of the frame).
class Camera : public Component {
 public:
  Camera() { KeepIn(Viewing); }
  float orthographicSize = 7.5f;  // half the visible height, in world units
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float minAspect = 0;            // width / height

  void VisitSettings(SettingsVisitor& v) override {
    v("orthographicSize", orthographicSize);
    v("backgroundColor", backgroundColor);
    v("minAspect", minAspect);
  }

  // Half the visible height, and the centre of the view, for a frame of `aspect` = width / height.
  float HalfHeight(float aspect) const;
  Vec2 ViewCenter(float aspect) const;

  // World position of a point of the frame given in 0..1 from the bottom-left, for a
  // frame of `aspect` = width / height.
  Vec2 ViewportToWorld(Vec2 viewport, float aspect) const;
  Vec2 WorldToViewport(Vec2 world, float aspect) const;
};

}  // namespace engine
