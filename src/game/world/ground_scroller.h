#pragma once
#include <vector>

#include "engine/engine.h"

namespace game {

class IPlayState;

// Scrolls the ground, and what stands on it, from right to left: `strips` are copies of
// one ground, laid end to end `period` world units apart from where the scene puts them;
// each moves at `speed` world units a second of game time (the scaled frame time, as the
// rest of the scenery), and a strip wholly past the left moves to the right end of the row,
// so the ground never ends. The ground is the nearest layer, so it moves fastest; the
// creatures walk over it at their own speed, which this leaves alone. Frozen while the game
// is paused or over.
class GroundScroller : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> strips;
  float speed = -1.5f;
  float period = 28;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("strips", strips);
    v("speed", speed);
    v("period", period);
  }
  void Start() override;
  void Update() override;

  // Moves every strip by `dt` seconds of scrolling.
  void Scroll(float dt);
  // How far the ground has moved since the start, in world units (negative: to the left).
  double travelled() const { return travelled_; }

 private:
  engine::Ref<IPlayState> gameState_;
  std::vector<float> startX_;
  double travelled_ = 0;
};

}  // namespace game
