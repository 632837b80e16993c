#pragma once
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/creatures/i_player_animator.h"

namespace game {

class GameState;

// The player's creature: shows its look on the layers of its rig (body, ears, wings,
// feet), keeps it lively (an idle bob, a stretch on the jump, a tilt in the air, a
// squash on landing, a gulp while eating) and runs the eating sequence on a timer: the
// sound part way through, then the end of the eat with the new look and jumping
// enabled again. The player faces right.
class AnimationComponentController : public engine::Component, public IPlayerAnimator {
 public:
  // The body sprite and the tint of one colour. The tint is laid on the body, the ears
  // and the feet (the far ones darkened by `backShade`); an entry without a sprite shows
  // the sprite that the body layer had before the first look was shown.
  struct Body {
    ColorType color = ColorType::None;
    engine::Asset<engine::Sprite> sprite;
    engine::Color tint;
    void VisitSettings(engine::SettingsVisitor& v) {
      v("color", color);
      v("sprite", sprite);
      v("tint", tint);
    }
  };
  // One ear type, drawn on both ear layers. `size` in world units; `offset` places the
  // sprite's centre from its bone, the ear's base.
  struct Ear {
    EarType ear = EarType::None;
    engine::Asset<engine::Sprite> sprite;
    engine::Vec2 size{1, 1};
    engine::Vec2 offset;
    void VisitSettings(engine::SettingsVisitor& v) {
      v("ear", ear);
      v("sprite", sprite);
      v("size", size);
      v("offset", offset);
    }
  };
  // One wing type, drawn on both wing layers; `offset` is from the shoulder.
  struct Wing {
    WingType wing = WingType::None;
    engine::Asset<engine::Sprite> sprite;
    engine::Vec2 size{1, 1};
    engine::Vec2 offset;
    void VisitSettings(engine::SettingsVisitor& v) {
      v("wing", wing);
      v("sprite", sprite);
      v("size", size);
      v("offset", offset);
    }
  };

  // The catalogue. A look whose ear or wing type has no entry (None, as a rule) is
  // drawn without those layers.
  std::vector<Body> bodies;
  std::vector<Ear> ears;
  std::vector<Wing> wings;
  float backShade = 0.78f;  // the far ear and foot are the tint times this

  // The layers. Each ear, wing and foot layer hangs from a bone (its parent object),
  // which the animation turns or moves; `rig` carries the body, the face, the ears and
  // the wings, and bobs, tilts and squashes. Any of them may be left out.
  engine::Ref<engine::GameObject> rig;
  engine::Ref<engine::SpriteRenderer> bodySprite;
  engine::Ref<engine::SpriteRenderer> frontEarSprite;
  engine::Ref<engine::SpriteRenderer> backEarSprite;
  engine::Ref<engine::SpriteRenderer> frontWingSprite;
  engine::Ref<engine::SpriteRenderer> backWingSprite;
  engine::Ref<engine::SpriteRenderer> frontFootSprite;
  engine::Ref<engine::SpriteRenderer> backFootSprite;

  // Motion, in world units, degrees and scaled seconds.
  float bobHeight = 0.035f;  // idle bob on the ground
  float bobPeriod = 1.6f;
  float tiltAngle = 8.0f;     // nose up while rising; down a little while falling
  float squash = 0.16f;       // how much a landing flattens (a jump stretches by half of it)
  float squashTime = 0.3f;

  engine::Asset<engine::SoundClip> eatSound;
  float eatSoundTime = 0.1f;  // scaled seconds from the start of the eat to its sound
  float eatTime = 0.5f;       // scaled seconds from the start of the eat to its end

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  void SetNextCombination(const CombinationType& look) override { nextCombination_ = look; }
  void SetCombination(const CombinationType& look) override;
  void StartEat() override;
  void Eating() override;
  void EndEat() override;
  void StartDie() override {}
  void StartJump() override;
  void StartDoubleJump() override { StartJump(); }
  void StartFly() override;
  void StartFall() override;
  void StartLand() override;

  const CombinationType& combination() const { return combination_; }
  // The last trigger fired, for drawing and tests ("" after the eat ends).
  const char* lastTrigger() const { return lastTrigger_; }
  bool eating() const { return eatElapsed_ >= 0; }

 private:
  // Where the creature is, as the jump controller's triggers tell it.
  enum class Motion { Ground, Rise, Hover, Fall };

  struct BoneRest {
    engine::Ref<engine::GameObject> bone;
    engine::Vec3 position;
    float rotation = 0;
  };

  void Fire(const char* trigger) { lastTrigger_ = trigger; }
  void StepEat(float dt);
  void StepPose(float dt);
  void Pose();

  engine::Ref<GameState> gameState_;
  engine::Ref<engine::AudioSource> audioSource_;
  CombinationType combination_;
  CombinationType nextCombination_;
  engine::Asset<engine::Sprite> ownBodySprite_;
  bool ownBodySpriteTaken_ = false;
  const char* lastTrigger_ = "";
  float eatElapsed_ = -1;  // < 0: not eating
  bool eatSoundPlayed_ = false;

  // The pose: targets come from `motion_`; the values ease towards them frame by frame.
  Motion motion_ = Motion::Ground;
  BoneRest rigRest_, frontEarRest_, backEarRest_, frontWingRest_, backWingRest_, frontFootRest_, backFootRest_;
  engine::Vec3 rigRestScale_{1, 1, 1};
  float bobPhase_ = 0;    // 0..1 through one bob
  float flapPhase_ = 0;   // 0..1 through one wing beat
  float grounded_ = 1;    // 1 standing, 0 in the air
  float tilt_ = 0;        // degrees, nose up
  float earTrail_ = 0;    // degrees the ears lean back
  float wingLift_ = 0;    // degrees the wings are raised
  float flapAmplitude_ = 0;
  float flapPeriod_ = 0.3f;
  float tuck_ = 0;        // 0..1: feet drawn up in the air
  float squashElapsed_ = -1;  // < 0: no squash running
  float squashStrength_ = 0;  // + flattens, - stretches
};

}  // namespace game
