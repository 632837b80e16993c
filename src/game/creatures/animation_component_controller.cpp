#include "game/creatures/animation_component_controller.h"

#include <algorithm>
#include <cmath>

#include "game/flow/game_state.h"

namespace game {

namespace {

constexpr float kTau = 6.28318531f;
constexpr float kEaseRate = 12.0f;  // per second: how fast the pose follows a change of motion

float Wrap01(float v) { return v - std::floor(v); }

template <typename Entry, typename Key>
const Entry* FindEntry(const std::vector<Entry>& entries, Key Entry::*key, Key value) {
  for (const Entry& e : entries)
    if (e.*key == value) return &e;
  return nullptr;
}

// Shows an ear or wing layer with an entry of the catalogue, or hides it. A hidden layer
// has alpha 0, which the blink leaves alone, and its renderer is switched off as well,
// so that no alpha written later (the blink's lowest may be 0 too) can show it.
template <typename Entry>
void ShowLayer(engine::SpriteRenderer* layer, const Entry* entry) {
  if (!layer) return;
  if (!entry) {
    layer->color.a = 0;
    layer->enabled = false;
    return;
  }
  layer->sprite = entry->sprite;
  layer->size = entry->size;
  engine::Vec3& at = layer->gameObject().localPosition;
  at = {entry->offset.x, entry->offset.y, at.z};
  layer->color.a = 1;
  layer->enabled = true;
}

// Red, green and blue only: the alpha belongs to whoever hides or blinks the layer.
void Tint(engine::SpriteRenderer* layer, engine::Color tint, float shade) {
  if (!layer) return;
  layer->color = {tint.r * shade, tint.g * shade, tint.b * shade, layer->color.a};
}

}  // namespace

void AnimationComponentController::VisitSettings(engine::SettingsVisitor& v) {
  v("bodies", bodies);
  v("ears", ears);
  v("wings", wings);
  v("backShade", backShade);
  v("rig", rig);
  v("bodySprite", bodySprite);
  v("frontEarSprite", frontEarSprite);
  v("backEarSprite", backEarSprite);
  v("frontWingSprite", frontWingSprite);
  v("backWingSprite", backWingSprite);
  v("frontFootSprite", frontFootSprite);
  v("backFootSprite", backFootSprite);
  v("bobHeight", bobHeight);
  v("bobPeriod", bobPeriod);
  v("tiltAngle", tiltAngle);
  v("squash", squash);
  v("squashTime", squashTime);
  v("eatSound", eatSound);
  v("eatSoundTime", eatSoundTime);
  v("eatTime", eatTime);
}

void AnimationComponentController::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  audioSource_ = Find<engine::AudioSource>();
  // The player's own object is moved by the jump controller, so it is never a bone.
  auto rest = [this](engine::GameObject* bone) {
    if (!bone || bone == &gameObject()) return BoneRest{};
    return BoneRest{bone->ToRef(), bone->localPosition, bone->localRotation};
  };
  auto boneOf = [](const engine::Ref<engine::SpriteRenderer>& layer) {
    return layer ? layer->gameObject().parent() : nullptr;
  };
  rigRest_ = rest(rig.Get());
  if (rigRest_.bone) rigRestScale_ = rigRest_.bone->localScale;
  frontEarRest_ = rest(boneOf(frontEarSprite));
  backEarRest_ = rest(boneOf(backEarSprite));
  frontWingRest_ = rest(boneOf(frontWingSprite));
  backWingRest_ = rest(boneOf(backWingSprite));
  frontFootRest_ = rest(boneOf(frontFootSprite));
  backFootRest_ = rest(boneOf(backFootSprite));
  Pose();
}

void AnimationComponentController::SetCombination(const CombinationType& look) {
  const Body* body = FindEntry(bodies, &Body::color, look.colorType);
  if (!body) throw engine::InvalidOperationError("Cannot find body sprite for: " + NameOf(look.colorType));
  combination_ = look;

  if (auto* layer = bodySprite.Get()) {
    if (!ownBodySpriteTaken_) {
      ownBodySprite_ = layer->sprite;
      ownBodySpriteTaken_ = true;
    }
    layer->sprite = body->sprite ? body->sprite : ownBodySprite_;
  }
  const Ear* ear = FindEntry(ears, &Ear::ear, look.earType);
  const Wing* wing = FindEntry(wings, &Wing::wing, look.wingType);
  ShowLayer(frontEarSprite.Get(), ear);
  ShowLayer(backEarSprite.Get(), ear);
  ShowLayer(frontWingSprite.Get(), wing);
  ShowLayer(backWingSprite.Get(), wing);

  Tint(bodySprite.Get(), body->tint, 1);
  Tint(frontEarSprite.Get(), body->tint, 1);
  Tint(backEarSprite.Get(), body->tint, backShade);
  Tint(frontFootSprite.Get(), body->tint, 1);
  Tint(backFootSprite.Get(), body->tint, backShade);
}

void AnimationComponentController::StartEat() {
  gameState_->SetJumpEnabled(false);
  Fire("Eat");
  eatElapsed_ = 0;
  eatSoundPlayed_ = false;
}

void AnimationComponentController::Eating() {
  if (!audioSource_) return;
  audioSource_->Stop();
  audioSource_->clip = eatSound;
  if (audioSource_->enabled) audioSource_->Play();
}

void AnimationComponentController::EndEat() {
  lastTrigger_ = "";
  eatElapsed_ = -1;
  gameState_->SetJumpEnabled(true);
  SetCombination(nextCombination_);
}

void AnimationComponentController::StartJump() {
  Fire("Jump");
  motion_ = Motion::Rise;
  squashElapsed_ = 0;
  squashStrength_ = -0.5f * squash;
}

void AnimationComponentController::StartFly() {
  Fire("Fly");
  motion_ = Motion::Hover;
}

void AnimationComponentController::StartFall() {
  Fire("Fall");
  motion_ = Motion::Fall;
}

void AnimationComponentController::StartLand() {
  Fire("Land");
  motion_ = Motion::Ground;
  squashElapsed_ = 0;
  squashStrength_ = squash;
}

void AnimationComponentController::Update() {
  const float dt = time().deltaTime;
  StepPose(dt);
  Pose();
  StepEat(dt);
}

void AnimationComponentController::StepEat(float dt) {
  if (eatElapsed_ < 0) return;
  eatElapsed_ += dt;
  if (!eatSoundPlayed_ && eatElapsed_ >= eatSoundTime) {
    eatSoundPlayed_ = true;
    Eating();
  }
  if (eatElapsed_ >= eatTime) EndEat();
}

void AnimationComponentController::StepPose(float dt) {
  // Targets per motion: grounded, tilt, ear lean, wing lift, wing beat and its period, tuck.
  struct Target {
    float grounded, tilt, earTrail, wingLift, flapAmplitude, flapPeriod, tuck;
  };
  Target t{1, 0, 0, 0, 0, 0.3f, 0};
  switch (motion_) {
    case Motion::Ground:
      break;
    case Motion::Rise:
      t = {0, tiltAngle, 14, 10, 26, 0.28f, 1};
      break;
    case Motion::Hover:
      t = {0, 0.3f * tiltAngle, 6, 14, 32, 0.16f, 1};
      break;
    case Motion::Fall:
      t = {0, -0.6f * tiltAngle, -8, 26, 6, 0.2f, 1};
      break;
  }
  const float ease = 1 - std::exp(-kEaseRate * dt);
  auto follow = [ease](float& value, float target) { value += (target - value) * ease; };
  follow(grounded_, t.grounded);
  follow(tilt_, t.tilt);
  follow(earTrail_, t.earTrail);
  follow(wingLift_, t.wingLift);
  follow(flapAmplitude_, t.flapAmplitude);
  follow(flapPeriod_, t.flapPeriod);
  follow(tuck_, t.tuck);

  if (bobPeriod > 0) bobPhase_ = Wrap01(bobPhase_ + dt / bobPeriod);
  flapPhase_ = Wrap01(flapPhase_ + dt / std::max(flapPeriod_, 0.05f));
  if (squashElapsed_ >= 0) {
    squashElapsed_ += dt;
    if (squashElapsed_ >= squashTime) squashElapsed_ = -1;
  }
}

void AnimationComponentController::Pose() {
  const float bob = 0.5f - 0.5f * std::cos(kTau * bobPhase_);   // 0 → 1 → 0 over a bob
  const float beat = 0.5f + 0.5f * std::sin(kTau * flapPhase_);  // 0 → 1 over a wing beat
  const float air = 1 - grounded_;

  // A springy squash: it starts at its strength, overshoots the other way a little and settles.
  float k = 0;
  if (squashElapsed_ >= 0 && squashTime > 0) {
    const float u = std::min(squashElapsed_ / squashTime, 1.0f);
    k = squashStrength_ * std::cos(0.75f * kTau * u) * (1 - u);
  }
  // The gulp swells the creature and dips its nose over the eat.
  const float gulp = eatElapsed_ >= 0 && eatTime > 0 ? std::sin(0.5f * kTau * std::min(eatElapsed_ / eatTime, 1.0f)) : 0;
  const float sx = (1 + k) * (1 + 0.1f * gulp);
  const float sy = (1 - k) * (1 + 0.06f * gulp);

  if (engine::GameObject* r = rigRest_.bone.Get()) {
    // Squashing about the body's centre would lift the feet off the ground: keep its bottom.
    const float halfHeight = bodySprite ? 0.5f * std::fabs(bodySprite->size.y) : 0.5f;
    r->localPosition = rigRest_.position + engine::Vec3{0, grounded_ * bobHeight * bob + (sy - 1) * halfHeight, 0};
    r->localRotation = rigRest_.rotation + tilt_ - 5 * gulp;
    r->localScale = {rigRestScale_.x * sx, rigRestScale_.y * sy, rigRestScale_.z};
  }
  // Facing right, a positive turn leans an ear back and a negative one raises a wing.
  const float flutter = air * 3 * std::sin(kTau * flapPhase_);
  if (engine::GameObject* e = frontEarRest_.bone.Get())
    e->localRotation = frontEarRest_.rotation + earTrail_ + flutter - grounded_ * 4 * bob;
  if (engine::GameObject* e = backEarRest_.bone.Get())
    e->localRotation = backEarRest_.rotation + earTrail_ * 0.8f - flutter - grounded_ * 3 * bob;
  const float wing = wingLift_ + flapAmplitude_ * beat;
  if (engine::GameObject* w = frontWingRest_.bone.Get())
    w->localRotation = frontWingRest_.rotation - wing - grounded_ * 8 * bob;
  if (engine::GameObject* w = backWingRest_.bone.Get())
    w->localRotation = backWingRest_.rotation - wing * 0.85f - grounded_ * 6 * bob;
  // In the air the feet draw up under the body.
  for (const BoneRest* foot : {&frontFootRest_, &backFootRest_})
    if (engine::GameObject* f = foot->bone.Get()) {
      const float inward = foot->position.x > 0 ? -0.05f : 0.05f;
      f->localPosition = foot->position + engine::Vec3{inward * tuck_, 0.08f * tuck_, 0};
    }
}

}  // namespace game
