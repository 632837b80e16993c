#pragma once
// The player's rules: an edible creature is eaten (it counts, the player takes its look,
// and the look decides the next jump); any other costs a life unless the player is
// still invulnerable from an earlier hit.
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "game/creatures/combination_type.h"
#include "game/creatures/i_player_look.h"

namespace game {

class CombinationsToJumps;
class GameState;
class IPlayerAnimator;
class InvulnerableBehavior;
class JumpController;
class Npc;

class Player : public engine::Component, public IPlayerLook {
 public:
  CombinationType combinationType;  // the start look, later the last eaten one
  engine::Asset<engine::SoundClip> painSound;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("combinationType", combinationType);
    v("painSound", painSound);
  }
  void Start() override;

  const CombinationType& CurrentLook() const override { return combinationType; }

  // Both do nothing while the rules are not running (a start that failed), as the contact
  // router may still hand them creatures.
  void EatNpc(Npc& npc);
  void CannotEatNpc(Npc& npc);

  // Each creature eaten, at the end of EatNpc (the device's vibration listens here). Tied to
  // the owner's life.
  using EatenList = engine::CallbackList<>;
  [[nodiscard]] EatenList::Subscription SubscribeEaten(const engine::Component& owner, std::function<void()> handler) {
    return eatenDelegates_.Subscribe(owner.life(), std::move(handler));
  }

 private:
  engine::Ref<GameState> gameState_;
  engine::Ref<IPlayerAnimator> animator_;
  engine::Ref<InvulnerableBehavior> invulnerability_;
  engine::Ref<JumpController> jumpController_;
  engine::Ref<CombinationsToJumps> jumpTable_;
  EatenList eatenDelegates_;
  engine::Ref<engine::AudioSource> audioSource_;
};

}  // namespace game
