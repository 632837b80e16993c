#include "game/creatures/npc.h"

#include <algorithm>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "game/creatures/i_player_look.h"

namespace game {

void Npc::Start() {
  player_ = Find<IPlayerLook>(Where::Scene);
  if (auto* holder = dynamic_cast<engine::Component*>(player_.Get())) playerObject_ = holder->gameObject().ToRef();
  alive_ = true;
  if (!inedibleCloud) throw engine::InvalidOperationError("Npc needs an inedibleCloud particle effect");
}

bool Npc::IsEdible() const {
  // Without a player there is no look to match (a scene that shows creatures alone).
  if (!player_) return false;
  return game::IsEdible(player_->CurrentLook(), combinationType);
}

void Npc::BeEaten() {
  alive_ = false;
  swallowed_ = 0;
  eatenAt_ = gameObject().Position();
  restScale_ = gameObject().localScale;
  if (!eatingPoof) return;
  eatingPoof->Play();
  if (!beEatenDelegates_.Empty()) beEatenDelegates_.Invoke();
}

void Npc::Update() {
  if (alive_) {
    if (!inedibleCloud) return;
    if (IsEdible()) {
      // Gone at once: a cloud left to live out its particles would still say "danger".
      if (inedibleCloud->IsPlaying()) {
        inedibleCloud->Stop();
        inedibleCloud->Clear();
      }
    } else if (!inedibleCloud->IsPlaying()) {
      inedibleCloud->Play();
    }
    return;
  }
  if (inedibleCloud && inedibleCloud->IsPlaying()) {
    inedibleCloud->Stop();
    inedibleCloud->Clear();
  }
  StepSwallow();
  if (swallowed_ < swallowTime) return;
  if (!eatingPoof || !eatingPoof->IsAlive()) {
    scene().Destroy(gameObject());
  }
}

}  // namespace game

namespace game {

void Npc::HideParts(engine::GameObject& object) {
  // Walked in place: collecting them would allocate in every frame of the swallow's end.
  if (object.IsDestroyed() || !object.ActiveSelf()) return;
  for (const auto& c : object.components())
    if (auto* part = dynamic_cast<engine::SpriteRenderer*>(c.get()); part && !part->IsDestroyed()) part->enabled = false;
  for (engine::GameObject* child : object.children()) HideParts(*child);
}

void Npc::StepSwallow() {
  if (swallowed_ < 0 || swallowed_ >= swallowTime) return;
  swallowed_ += time().deltaTime;
  const float u = swallowTime > 0 ? std::min(swallowed_ / swallowTime, 1.0f) : 1;
  engine::GameObject& self = gameObject();
  engine::Vec3 mouth = eatenAt_;
  if (playerObject_) {
    const engine::Vec3 p = playerObject_->Position();
    mouth = {p.x + mouthOffset.x, p.y + mouthOffset.y, 0};
  }
  const float pull = u * u;  // slow, then sucked in
  self.SetPosition(eatenAt_ + (mouth - eatenAt_) * pull);
  const float size = 1 - 0.85f * u;
  self.localScale = {restScale_.x * size, restScale_.y * size, restScale_.z};
  if (u >= 1) {
    // Inside: only the poof (world-space particles) stays to be seen.
    HideParts(self);
  }
}

}  // namespace game
