#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/render/particle_effect.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/creatures/i_player_animator.h"
#include "game/creatures/look_catalogue.h"

namespace engine {
class CameraShake;
}

namespace game {

class GameState;

// The player's creature: shows its look on the layers of its rig (body, ears, wings,
// feet), drives its animation state machine with the five triggers ("Jump", "Land",
// "Eat", "Fly", "Fall"), and keeps it lively (an idle bob, a stretch on the jump, a
// tilt in the air, a squash on landing, a gulp while eating, a flash and a knock-back
// when hurt). The eat ends when the machine enters the state that carries
// `EatAnimation`; a machine that is missing, misshapen or not running is reported and
// the eat then ends on its own timer, so jumping always comes back.
//
// The player faces right, so its right side is towards the viewer: the right ear and
// wing are drawn in front of the body, the left ones behind it.
class AnimationComponentController : public engine::Component, public IPlayerAnimator {
 public:
  // The catalogue's records and lookups are shared with the life icons.
  using Body = LookBody;
  using Ear = LookEar;
  using Wing = LookWing;

  // The catalogue. A look whose ear or wing type has no entry (None, as a rule) is
  // drawn without those layers; every colour needs a body.
  std::vector<Body> bodies;
  std::vector<Ear> leftEars;
  std::vector<Ear> rightEars;
  std::vector<Wing> leftWings;
  std::vector<Wing> rightWings;
  float backShade = 0.78f;  // the left ear and foot are the tint times this

  // Receives the triggers; its eat states carry `EatSound` and `EatAnimation`.
  engine::Ref<engine::Animator> animator;

  // The layers. Each ear, wing and foot layer hangs from a bone (its parent object),
  // which the pose turns or moves; `rig` carries the body, the face, the ears and the
  // wings, and bobs, tilts and squashes. Any of them may be left out.
  engine::Ref<engine::GameObject> rig;
  engine::Ref<engine::SpriteRenderer> bodySprite;
  engine::Ref<engine::SpriteRenderer> leftEarSprite;
  engine::Ref<engine::SpriteRenderer> rightEarSprite;
  engine::Ref<engine::SpriteRenderer> leftWingSprite;
  engine::Ref<engine::SpriteRenderer> rightWingSprite;
  engine::Ref<engine::SpriteRenderer> leftFootSprite;
  engine::Ref<engine::SpriteRenderer> rightFootSprite;

  // Motion, in world units, degrees and scaled seconds.
  float bobHeight = 0.035f;  // idle bob on the ground
  float bobPeriod = 1.6f;
  float tiltAngle = 8.0f;     // nose up while rising; down a little while falling
  float squash = 0.16f;       // how much a landing flattens (a jump stretches by half of it)
  float squashTime = 0.3f;

  // A hit: the layers flash towards `flashColor`, the rig is knocked back (to the
  // left) and the view shakes.
  engine::Color flashColor{1, 1, 1, 1};
  float flashTime = 0.18f;
  float knockBack = 0.35f;
  float knockTime = 0.3f;
  float shakeAmplitude = 0.12f;
  float shakeTime = 0.25f;

  // Sparkles while hovering; a "+1" that rises from above the player on each eat.
  engine::Ref<engine::ParticleEffect> hoverSparkle;
  engine::Ref<engine::SpriteRenderer> eatLabel;
  engine::Vec2 eatLabelOffset{0.2f, 1.1f};
  float eatLabelRise = 1.2f;
  float eatLabelTime = 0.8f;

  engine::Asset<engine::SoundClip> eatSound;
  // Without a working machine the eat runs on this timer: the sound part way, then the end.
  float eatSoundTime = 0.1f;
  float eatTime = 0.5f;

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

  // Every look shown, handed on to what shows it elsewhere (the life icons), before
  // the player's own layers take it. A look whose colour has no body is handed on, and
  // reported once (at start, by the catalogue's check), but the layers stay as they were.
  using LookChangedEvent = engine::CallbackList<const CombinationType&>;
  [[nodiscard]] LookChangedEvent::Subscription SubscribeLookChanged(const engine::Component& owner,
                                                                    std::function<void(const CombinationType&)> fn) {
    return lookChangedDelegates_.Subscribe(owner.life(), std::move(fn));
  }

  const CombinationType& combination() const { return combination_; }
  // The last look handed on, for a display that starts (or is shown) after it was; null
  // before the first.
  const CombinationType* HandedOnLook() const { return lookHandedOn_ ? &handedOn_ : nullptr; }
  bool eating() const { return eatElapsed_ >= 0; }
  // Whether the eat is left to the state machine (it is found, well formed and running).
  bool MachineEndsTheEat() const;

  static constexpr const char* kTriggers[] = {"Jump", "Land", "Eat", "Fly", "Fall"};

 private:
  // Where the creature is, as the jump controller's calls tell it.
  enum class Motion { Ground, Rise, Hover, Fall };

  struct BoneRest {
    engine::Ref<engine::GameObject> bone;
    engine::Vec3 position;
    float rotation = 0;
  };

  void Fire(const char* trigger);
  void SetGrounded(bool grounded);
  void CheckCatalogue();
  void CheckMachine();
  void StepEat(float dt);
  void StepPose(float dt);
  void StepMoments(float dt);
  void Pose();
  void Hit();
  void TintLayers(float flash);

  engine::Ref<GameState> gameState_;
  engine::Ref<engine::AudioSource> audioSource_;
  engine::Ref<engine::CameraShake> shake_;
  CombinationType combination_;
  CombinationType nextCombination_;
  engine::Color tint_{1, 1, 1, 1};
  engine::Asset<engine::Sprite> ownBodySprite_;
  bool ownBodySpriteTaken_ = false;
  bool machineOk_ = false;
  float eatElapsed_ = -1;  // < 0: not eating
  float eatLength_ = 0.5f;  // seconds the machine's eat states last, for the gulp
  bool eatSoundPlayed_ = false;
  bool eatOnTimer_ = false;
  LookChangedEvent lookChangedDelegates_;
  CombinationType handedOn_;
  bool lookHandedOn_ = false;
  std::vector<ColorType> reported_;  // colours without a body, reported once each
  engine::CallbackList<int>::Subscription livesSubscription_;
  int lives_ = -1;
  bool wasOver_ = false;

  // The pose: targets come from `motion_`; the values ease towards them frame by frame.
  Motion motion_ = Motion::Ground;
  BoneRest rigRest_, rightEarRest_, leftEarRest_, rightWingRest_, leftWingRest_, rightFootRest_, leftFootRest_;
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
  float hitElapsed_ = -1;     // < 0: no hit running
  float labelElapsed_ = -1;   // < 0: the "+1" is not showing
  engine::Vec3 labelFrom_;
};

}  // namespace game
