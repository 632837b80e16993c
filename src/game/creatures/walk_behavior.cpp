#include "game/creatures/walk_behavior.h"

#include "game/creatures/npc.h"
#include "game/flow/game_state.h"

namespace game {

void WalkBehavior::Start() {
  gameState_ = engine::MakeRef(scene().FindObjectOfType<GameState>());
  skeleton_ = engine::MakeRef(gameObject().GetComponentInChildren<engine::SkeletonAnimation>());
  npc_ = engine::MakeRef(GetComponent<Npc>());
  if (!gameState_) throw engine::InvalidOperationError("WalkBehavior needs a GameState in the scene");
  if (!npc_) throw engine::InvalidOperationError("WalkBehavior needs an Npc on its object");
  if (!skeleton_) throw engine::InvalidOperationError("WalkBehavior needs a SkeletonAnimation on its creature");
}

void WalkBehavior::SwitchAnimation(const std::string& name) {
  if (skeleton_ && skeleton_->CurrentAnimationName() != name) skeleton_->SetAnimation(0, name, true);
}

void WalkBehavior::Update() {
  // A creature that failed its start (reported then) stays where it is.
  if (!gameState_ || !npc_ || !npc_->alive()) return;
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
