#pragma once
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "game/creatures/i_player_animator.h"

namespace game {

class GameState;

// The player's animation. So far it runs the eating sequence on a timer (the sound
// part way through, then the end of the eat with the new look and jumping enabled
// again) and keeps the current look; the sprite layers and the state machine of
// the full player animation build on it.
class AnimationComponentController : public engine::Component, public IPlayerAnimator {
 public:
  engine::Asset<engine::SoundClip> eatSound;
  float eatSoundTime = 0.1f;  // scaled seconds from the start of the eat to its sound
  float eatTime = 0.5f;       // scaled seconds from the start of the eat to its end

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("eatSound", eatSound);
    v("eatSoundTime", eatSoundTime);
    v("eatTime", eatTime);
  }
  void Start() override;
  void Update() override;

  void SetNextCombination(const CombinationType& look) override { nextCombination_ = look; }
  void SetCombination(const CombinationType& look) override;
  void StartEat() override;
  void Eating() override;
  void EndEat() override;
  void StartDie() override {}
  void StartJump() override { Fire("Jump"); }
  void StartDoubleJump() override { Fire("Jump"); }
  void StartFly() override { Fire("Fly"); }
  void StartFall() override { Fire("Fall"); }
  void StartLand() override { Fire("Land"); }

  const CombinationType& combination() const { return combination_; }
  // The last trigger fired, for drawing and tests ("" after the eat ends).
  const char* lastTrigger() const { return lastTrigger_; }

 private:
  void Fire(const char* trigger) { lastTrigger_ = trigger; }

  GameState* gameState_ = nullptr;
  engine::AudioSource* audioSource_ = nullptr;
  CombinationType combination_;
  CombinationType nextCombination_;
  const char* lastTrigger_ = "";
  float eatElapsed_ = -1;  // < 0: not eating
  bool eatSoundPlayed_ = false;
};

}  // namespace game
