#pragma once
// A walking creature: its look, whether it is still alive, whether the player may eat
// it (its inedible cloud shows when not) and its eaten effect.
#include <functional>

#include "engine/engine.h"
#include "engine/render/particle_effect.h"
#include "game/creatures/combination_type.h"

namespace game {

class IPlayerLook;

using BeEatenDelegate = std::function<void()>;
using BeEatenEvent = engine::CallbackList<>;
using BeEatenSubscription = BeEatenEvent::Subscription;

class Npc : public engine::Component {
 public:
  CombinationType combinationType;
  engine::Ref<engine::ParticleEffect> eatingPoof;     // may be absent
  engine::Ref<engine::ParticleEffect> inedibleCloud;  // required
  // Eaten, the creature shrinks into the player's mouth (this far from the player's
  // centre, facing right) over `swallowTime` scaled seconds, then is hidden.
  engine::Vec2 mouthOffset{0.45f, -0.05f};
  float swallowTime = 0.18f;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("combinationType", combinationType);
    v("eatingPoof", eatingPoof);
    v("inedibleCloud", inedibleCloud);
    v("mouthOffset", mouthOffset);
    v("swallowTime", swallowTime);
  }
  void Start() override;
  void Update() override;

  // Marks the creature eaten and plays its poof; it is removed once the poof is over.
  void BeEaten();
  // Whether the player's current look matches this creature's.
  bool IsEdible() const;
  // True from start until eaten.
  bool alive() const { return alive_; }

  static bool MatchCombinationTypes(const CombinationType& a, const CombinationType& b, bool ignoreColor) {
    return game::MatchCombinationTypes(a, b, ignoreColor);
  }

  // Only the creature raises it; a component subscribes with itself as owner, the
  // owner-less form is for listeners that are not components.
  [[nodiscard]] BeEatenSubscription SubscribeBeEaten(const engine::Component& owner, BeEatenDelegate d) {
    return beEatenDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] BeEatenSubscription SubscribeBeEaten(BeEatenDelegate d) { return beEatenDelegates_.Subscribe(std::move(d)); }
  void UnsubscribeBeEaten(BeEatenSubscription& s) { s.Release(); }

 private:
  void StepSwallow();
  static void HideParts(engine::GameObject& object);
  BeEatenEvent beEatenDelegates_;
  engine::Ref<IPlayerLook> player_;
  engine::Ref<engine::GameObject> playerObject_;  // where the eaten creature is drawn to
  bool alive_ = false;
  float swallowed_ = -1;  // seconds since eaten; < 0 before
  engine::Vec3 eatenAt_;
  engine::Vec3 restScale_{1, 1, 1};
};

}  // namespace game
