#include "game/world/ground_scroller.h"

#include <algorithm>
#include <cmath>

#include "game/world/i_play_state.h"

namespace game {

void GroundScroller::Start() {
  gameState_ = Require<IPlayState>(Where::Scene);
  if (period <= 0) throw engine::InvalidOperationError("GroundScroller: period must be above 0");
  startX_.clear();
  for (const auto& strip : strips) startX_.push_back(strip ? strip->Position().x : 0.0f);
}

void GroundScroller::Update() {
  if (!gameState_ || gameState_->paused() || gameState_->gameOver()) return;
  Scroll(time().deltaTime);
}

void GroundScroller::Scroll(float dt) {
  travelled_ += static_cast<double>(speed) * dt;
  // From the travelled distance, not by steps: the row keeps its spacing exactly however
  // long the run, and a strip wraps by the whole row's length.
  const double row = period * static_cast<double>(strips.size());
  for (std::size_t i = 0; i < strips.size(); ++i) {
    engine::GameObject* strip = strips[i].Get();
    if (!strip) continue;
    // The strip's place in the row, in [first strip's start - period, ... + row - period).
    const double lowest = *std::min_element(startX_.begin(), startX_.end()) - period;
    double x = startX_[i] + travelled_;
    x = lowest + std::fmod(x - lowest, row);
    if (x < lowest) x += row;
    const engine::Vec3 p = strip->Position();
    strip->SetPosition({static_cast<float>(x), p.y, p.z});
  }
}

}  // namespace game
