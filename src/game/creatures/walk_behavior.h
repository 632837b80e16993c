#pragma once
// Walks a creature left on scaled time, idles it while the game is paused or over, and
// removes it once it has passed the removal line.
#include <string>

#include "engine/animation/skeleton_animation.h"
#include "engine/engine.h"

namespace game {

class GameState;
class Npc;

class WalkBehavior : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  void SwitchAnimation(const std::string& name);

  engine::Ref<GameState> gameState_;
  engine::Ref<engine::SkeletonAnimation> skeleton_;
  engine::Ref<Npc> npc_;
};

}  // namespace game
