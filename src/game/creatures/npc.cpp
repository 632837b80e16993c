#include "game/creatures/npc.h"

#include "game/creatures/i_player_look.h"

namespace game {

void Npc::Start() {
  player_ = Find<IPlayerLook>(Where::Scene);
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
  if (!eatingPoof) return;
  eatingPoof->Play();
  if (!beEatenDelegates_.Empty()) beEatenDelegates_.Invoke();
}

void Npc::Update() {
  if (alive_) {
    if (!inedibleCloud) return;
    if (IsEdible()) {
      if (inedibleCloud->IsPlaying()) inedibleCloud->Stop();
    } else if (!inedibleCloud->IsPlaying()) {
      inedibleCloud->Play();
    }
    return;
  }
  if (inedibleCloud && inedibleCloud->IsPlaying()) inedibleCloud->Stop();
  if (!eatingPoof || !eatingPoof->IsAlive()) {
    scene().Destroy(gameObject());
  }
}

}  // namespace game
