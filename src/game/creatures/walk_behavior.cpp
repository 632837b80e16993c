/*
 * Start looks up the three components that Update needs; Update then takes speed, pause state and
 * removal limit from the shared GameState. Once the Npc is no longer alive, neither position nor
 * animation is touched.
 */
#include "game/creatures/walk_behavior.h"

#include "game/creatures/npc.h"
#include "game/flow/game_state.h"

namespace game {

void WalkBehavior::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  npc_ = Require<Npc>();
  skeleton_ = Require<engine::SkeletonAnimation>(Where::Children);
}

void WalkBehavior::SwitchAnimation(const std::string& name) {
  // Setting the same name again each frame would restart the loop.
  if (skeleton_->CurrentAnimationName() != name) skeleton_->SetAnimation(0, name, true);
}

void WalkBehavior::Update() {
  if (!npc_->alive()) return;
  if (gameState_->paused() || gameState_->gameOver()) {
    SwitchAnimation("Idle");
    return;
  }
  SwitchAnimation("Walk");
  engine::GameObject& object = gameObject();
  const engine::Vec3 p = object.Position();
  const float x = p.x - gameState_->npcWalkSpeed * time().deltaTime;
  object.SetPosition({x, p.y, 0});
  if (x < gameState_->npcXDespawn) scene().Destroy(object);
}

}  // namespace game
