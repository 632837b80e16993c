#pragma once
// Puts the creatures' spawn point and removal line just beyond the edges of what the
// camera shows, for the frame's shape: a creature walks in whole from off the right edge
// and is removed only once all of it has left on the left. The reach of a creature's
// drawing from its position is scene data; the edges come from the view.
#include "engine/engine.h"

namespace game {

class SpawnBeyondView : public engine::Component {
 public:
  float creatureLeft = 1.3f;   // world units the drawing reaches left of the position (the head)
  float creatureRight = 2.3f;  // and right of it (the wings trail behind)

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("creatureLeft", creatureLeft);
    v("creatureRight", creatureRight);
  }
  void Start() override;
  // A window that changes its shape moves the edges with it.
  void Update() override;

 private:
  void PlaceAtEdges();
  int width_ = 0, height_ = 0;
};

}  // namespace game
