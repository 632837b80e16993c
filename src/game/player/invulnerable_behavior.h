#pragma once
// Keeps the player invulnerable for a while after a hit, blinking meanwhile.
#include <vector>

#include "engine/engine.h"
#include "engine/render/sprite_renderer.h"

namespace game {

class GameState;

class InvulnerableBehavior : public engine::Component {
 public:
  // Seconds of scaled game time, and alphas from 0 to 1.
  float invulnerableTime = 2.0f;
  float downwardTime = 0.25f;
  float upwardTime = 0.25f;
  float upAlpha = 1.0f;
  float downAlpha = 0.25f;
  float animationAlphaThreshold = 0.9f;  // parts fainter than this are hidden ones: left alone

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("invulnerableTime", invulnerableTime);
    v("downwardTime", downwardTime);
    v("upwardTime", upwardTime);
    v("upAlpha", upAlpha);
    v("downAlpha", downAlpha);
    v("animationAlphaThreshold", animationAlphaThreshold);
  }
  void Start() override;
  // After every per-frame step, so after the animation has set the parts' colours.
  void AfterUpdate() override;

  bool IsInvulnerable() const { return invulnerableTimeRemaining_ > 0; }
  void BecomeInvulnerable();
  // Seconds of scaled time left invulnerable; 0 or less when not.
  float invulnerableTimeRemaining() const { return invulnerableTimeRemaining_; }

 private:
  void SetAlpha(float alpha);

  // A blinking part. The alpha a part had before the blink touched it is its own; the
  // player's animation may rewrite it every frame, but a part that nothing rewrites
  // must still blink and end opaque, so what was written here is remembered.
  struct Part {
    engine::Ref<engine::SpriteRenderer> renderer;
    bool written = false;
    float writtenAlpha = 1;
    float ownAlpha = 1;
  };

  engine::Ref<GameState> gameState_;
  std::vector<Part> parts_;
  float invulnerableTimeRemaining_ = 0;
  bool downward_ = true;           // the blink is fading towards downAlpha
  float alphaTimeRemaining_ = 0.25f;  // of the current fade
};

}  // namespace game
