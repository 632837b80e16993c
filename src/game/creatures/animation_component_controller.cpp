#include "game/creatures/animation_component_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/camera_shake.h"
#include "game/flow/game_state.h"

namespace game {

namespace {

constexpr float kTau = 6.28318531f;
constexpr float kEaseRate = 12.0f;  // per second: how fast the pose follows a change of motion
constexpr const char* kEndOfEat = "EatAnimation";

float Wrap01(float v) { return v - std::floor(v); }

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
  v("leftEars", leftEars);
  v("rightEars", rightEars);
  v("leftWings", leftWings);
  v("rightWings", rightWings);
  v("backShade", backShade);
  v("animator", animator);
  v("rig", rig);
  v("bodySprite", bodySprite);
  v("leftEarSprite", leftEarSprite);
  v("rightEarSprite", rightEarSprite);
  v("leftWingSprite", leftWingSprite);
  v("rightWingSprite", rightWingSprite);
  v("leftFootSprite", leftFootSprite);
  v("rightFootSprite", rightFootSprite);
  v("bobHeight", bobHeight);
  v("bobPeriod", bobPeriod);
  v("tiltAngle", tiltAngle);
  v("squash", squash);
  v("squashTime", squashTime);
  v("flashColor", flashColor);
  v("flashTime", flashTime);
  v("knockBack", knockBack);
  v("knockTime", knockTime);
  v("shakeAmplitude", shakeAmplitude);
  v("shakeTime", shakeTime);
  v("hoverSparkle", hoverSparkle);
  v("eatLabel", eatLabel);
  v("eatLabelOffset", eatLabelOffset);
  v("eatLabelRise", eatLabelRise);
  v("eatLabelTime", eatLabelTime);
  v("eatSound", eatSound);
  v("eatSoundTime", eatSoundTime);
  v("eatTime", eatTime);
}

void AnimationComponentController::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  audioSource_ = Find<engine::AudioSource>();
  shake_ = Find<engine::CameraShake>(Where::Scene);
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
  rightEarRest_ = rest(boneOf(rightEarSprite));
  leftEarRest_ = rest(boneOf(leftEarSprite));
  rightWingRest_ = rest(boneOf(rightWingSprite));
  leftWingRest_ = rest(boneOf(leftWingSprite));
  rightFootRest_ = rest(boneOf(rightFootSprite));
  leftFootRest_ = rest(boneOf(leftFootSprite));
  if (eatLabel) eatLabel->enabled = false;

  lives_ = gameState_->numLives();
  wasOver_ = gameState_->gameOver();
  livesSubscription_ = gameState_->SubscribeLifeChanged([this](int lives) {
    // Fewer lives than before is a hit; a new run (more lives) is not.
    if (lives_ >= 0 && lives < lives_) Hit();
    lives_ = lives;
  });

  // Both are reported, not raised: a faulty catalogue or machine must not stop the run.
  CheckCatalogue();
  CheckMachine();
  Pose();
}

void AnimationComponentController::CheckCatalogue() {
  const std::string missing = MissingBodies(bodies, reported_);
  if (!missing.empty()) engine().ReportError(*this, "Start", "Cannot find body sprite for: " + missing);
}

// The eat must end, so the states that the "Eat" trigger leads to may only move on by
// time, and every such way must reach the state that carries EatAnimation.
void AnimationComponentController::CheckMachine() {
  machineOk_ = false;
  engine::Animator* machine = animator.Get();
  if (!machine) {
    engine().ReportError(*this, "Start", "The player's look has no animator: its eats end on a timer");
    return;
  }
  auto fail = [&](const std::string& why) {
    engine().ReportError(*this, "Start", "The player's animator " + why + ": its eats end on a timer");
  };
  try {
    machine->Resolve();
  } catch (const engine::InvalidOperationError& e) {
    fail(std::string("cannot run (") + e.what() + ")");
    return;
  }
  std::string missing;
  for (const char* trigger : kTriggers)
    if (!machine->HasParameter(trigger, engine::AnimatorParameterType::Trigger))
      missing += std::string(missing.empty() ? "" : ", ") + "\"" + trigger + "\"";
  if (!missing.empty()) {
    fail("has no trigger " + missing);
    return;
  }
  std::vector<std::string_view> todo;
  machine->TargetsOfTrigger("Eat", todo);
  if (todo.empty()) {
    fail("has no state that the \"Eat\" trigger leads to");
    return;
  }
  // Walk every way from the first eat state on; the states before the end are few.
  std::vector<engine::Animator::Way> ways;
  float longest = 0;
  struct Step {
    std::string_view state;
    float before;  // seconds of eat states before this one
    int depth;
  };
  std::vector<Step> stack;
  for (std::string_view s : todo) stack.push_back({s, 0, 0});
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (machine->StateHasBehaviour(step.state, kEndOfEat)) {
      longest = std::max(longest, step.before);
      continue;
    }
    if (step.depth > static_cast<int>(machine->states.size())) {
      fail("can stay in its eat states without end (around \"" + std::string(step.state) + "\")");
      return;
    }
    ways.clear();
    machine->WaysOut(step.state, ways);
    if (ways.empty()) {
      fail("stays in the eat state \"" + std::string(step.state) + "\" for good");
      return;
    }
    for (const auto& way : ways)
      if (!way.timedOnly) {
        fail("can leave the eat state \"" + std::string(step.state) + "\" for \"" + std::string(way.to) +
             "\" before the eat ends; eat states may only move on by exit time");
        return;
      }
    const float length = machine->StateLength(step.state) * ways.front().transition->exitTime;
    for (const auto& way : ways) stack.push_back({way.to, step.before + length, step.depth + 1});
  }
  eatLength_ = longest > 0 ? longest : eatTime;
  machineOk_ = true;
}

bool AnimationComponentController::MachineEndsTheEat() const {
  return machineOk_ && animator && animator->Running();
}

void AnimationComponentController::Fire(const char* trigger) {
  // Checked at start: a machine without the trigger ends its eats on the timer instead.
  if (machineOk_ && animator) animator->SetTrigger(trigger);
}

void AnimationComponentController::SetGrounded(bool grounded) {
  // Optional: where the machine has it, the end of an eat in the air goes on to falling.
  if (machineOk_ && animator && animator->HasParameter("Grounded", engine::AnimatorParameterType::Bool))
    animator->SetBool("Grounded", grounded);
}

void AnimationComponentController::SetCombination(const CombinationType& look) {
  handedOn_ = look;
  lookHandedOn_ = true;
  lookChangedDelegates_.Invoke(look);
  const Body* body = FindBody(bodies, look.colorType);
  if (!body) {
    // Reported, not raised: raised, it would cut short the step that shows the look (the
    // player's start, the end of an eat) and leave the run without a player.
    if (std::find(reported_.begin(), reported_.end(), look.colorType) == reported_.end()) {
      reported_.push_back(look.colorType);
      engine().ReportError(*this, "SetCombination", "Cannot find body sprite for: " + NameOf(look.colorType));
    }
    return;
  }
  combination_ = look;
  tint_ = body->tint;

  if (auto* layer = bodySprite.Get()) {
    if (!ownBodySpriteTaken_) {
      ownBodySprite_ = layer->sprite;
      ownBodySpriteTaken_ = true;
    }
    layer->sprite = body->sprite ? body->sprite : ownBodySprite_;
  }
  ShowLayer(rightEarSprite.Get(), FindEar(rightEars, look.colorType, look.earType));
  ShowLayer(leftEarSprite.Get(), FindEar(leftEars, look.colorType, look.earType));
  ShowLayer(rightWingSprite.Get(), FindWing(rightWings, look.wingType));
  ShowLayer(leftWingSprite.Get(), FindWing(leftWings, look.wingType));
  TintLayers(0);
  if (engine().Tracing()) engine().Trace("look", {{"name", gameObject().name()}, {"look", Describe(look)}});
}

void AnimationComponentController::TintLayers(float flash) {
  auto mix = [&](float a, float b) { return a + (b - a) * flash; };
  const engine::Color c{mix(tint_.r, flashColor.r), mix(tint_.g, flashColor.g), mix(tint_.b, flashColor.b), 1};
  Tint(bodySprite.Get(), c, 1);
  Tint(rightEarSprite.Get(), c, 1);
  Tint(leftEarSprite.Get(), c, backShade);
  Tint(rightFootSprite.Get(), c, 1);
  Tint(leftFootSprite.Get(), c, backShade);
}

void AnimationComponentController::StartEat() {
  if (gameState_) gameState_->SetJumpEnabled(false);
  Fire("Eat");
  eatElapsed_ = 0;
  eatSoundPlayed_ = false;
  eatOnTimer_ = !MachineEndsTheEat();
  if (engine::SpriteRenderer* label = eatLabel.Get()) {
    const engine::Vec3 at = gameObject().Position();
    labelFrom_ = {at.x + eatLabelOffset.x, at.y + eatLabelOffset.y, 0};
    labelElapsed_ = 0;
    label->enabled = true;
  }
}

void AnimationComponentController::Eating() {
  eatSoundPlayed_ = true;
  if (!audioSource_) return;
  audioSource_->Stop();
  audioSource_->clip = eatSound;
  if (audioSource_->enabled) audioSource_->Play();
}

void AnimationComponentController::EndEat() {
  if (animator)
    for (const char* trigger : kTriggers)
      if (animator->HasParameter(trigger, engine::AnimatorParameterType::Trigger)) animator->ResetTrigger(trigger);
  eatElapsed_ = -1;
  eatOnTimer_ = false;
  if (gameState_) gameState_->SetJumpEnabled(true);
  SetCombination(nextCombination_);
}

void AnimationComponentController::StartJump() {
  Fire("Jump");
  SetGrounded(false);
  motion_ = Motion::Rise;
  squashElapsed_ = 0;
  squashStrength_ = -0.5f * squash;
  if (hoverSparkle) hoverSparkle->Stop();
}

void AnimationComponentController::StartFly() {
  Fire("Fly");
  motion_ = Motion::Hover;
  if (hoverSparkle) hoverSparkle->Play();
}

void AnimationComponentController::StartFall() {
  Fire("Fall");
  motion_ = Motion::Fall;
  if (hoverSparkle) hoverSparkle->Stop();
}

void AnimationComponentController::StartLand() {
  Fire("Land");
  SetGrounded(true);
  motion_ = Motion::Ground;
  squashElapsed_ = 0;
  squashStrength_ = squash;
  if (hoverSparkle) hoverSparkle->Stop();
}

void AnimationComponentController::Hit() {
  hitElapsed_ = 0;
  if (shake_) shake_->Shake(shakeAmplitude, shakeTime);
}

void AnimationComponentController::Update() {
  const float dt = time().deltaTime;
  // The last hit ends the game without a change of lives: it is a hit all the same.
  const bool over = gameState_ && gameState_->gameOver();
  if (over && !wasOver_) Hit();
  wasOver_ = over;
  StepPose(dt);
  StepMoments(dt);
  Pose();
  StepEat(dt);
}

void AnimationComponentController::StepEat(float dt) {
  if (eatElapsed_ < 0) return;
  eatElapsed_ += dt;
  // Once the machine failed this eat (hidden or off), the timer finishes it.
  if (!MachineEndsTheEat()) eatOnTimer_ = true;
  if (!eatOnTimer_) return;
  if (!eatSoundPlayed_ && eatElapsed_ >= eatSoundTime) Eating();
  if (eatElapsed_ >= eatTime) EndEat();
}

void AnimationComponentController::StepMoments(float dt) {
  if (hitElapsed_ >= 0) {
    hitElapsed_ += dt;
    const float flash = flashTime > 0 ? std::max(0.0f, 1 - hitElapsed_ / flashTime) : 0;
    TintLayers(flash);
    if (hitElapsed_ >= std::max(flashTime, knockTime)) hitElapsed_ = -1;
  }
  if (labelElapsed_ >= 0) {
    engine::SpriteRenderer* label = eatLabel.Get();
    labelElapsed_ += dt;
    const float u = eatLabelTime > 0 ? std::min(labelElapsed_ / eatLabelTime, 1.0f) : 1;
    if (!label || u >= 1) {
      if (label) label->enabled = false;
      labelElapsed_ = -1;
    } else {
      // Quick at first, slowing as it goes; fading over the second half.
      const float rise = eatLabelRise * (1 - (1 - u) * (1 - u));
      label->gameObject().SetPosition(labelFrom_ + engine::Vec3{0, rise, 0});
      label->color.a = u < 0.5f ? 1 : 1 - (u - 0.5f) * 2;
    }
  }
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
      t = {0, 0.3f * tiltAngle, 6, 14, 40, 0.12f, 1};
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
  const float gulp =
      eatElapsed_ >= 0 && eatLength_ > 0 ? std::sin(0.5f * kTau * std::min(eatElapsed_ / eatLength_, 1.0f)) : 0;
  const float sx = (1 + k) * (1 + 0.1f * gulp);
  const float sy = (1 - k) * (1 + 0.06f * gulp);
  // A hit throws the rig back (left) and up a little, nose up, then it springs back.
  float knock = 0;
  if (hitElapsed_ >= 0 && knockTime > 0) {
    const float u = std::min(hitElapsed_ / knockTime, 1.0f);
    knock = std::min(u * 6, 1.0f) * (1 - u) * (1 - u);
  }

  if (engine::GameObject* r = rigRest_.bone.Get()) {
    // Squashing about the body's centre would lift the feet off the ground: keep its bottom.
    const float halfHeight = bodySprite ? 0.5f * std::fabs(bodySprite->size.y) : 0.5f;
    r->localPosition = rigRest_.position + engine::Vec3{-knockBack * knock,
                                                        grounded_ * bobHeight * bob + (sy - 1) * halfHeight +
                                                            0.3f * knockBack * knock,
                                                        0};
    r->localRotation = rigRest_.rotation + tilt_ - 5 * gulp + 14 * knock;
    r->localScale = {rigRestScale_.x * sx, rigRestScale_.y * sy, rigRestScale_.z};
  }
  // Facing right, a positive turn leans an ear back and a negative one raises a wing.
  const float flutter = air * 3 * std::sin(kTau * flapPhase_);
  if (engine::GameObject* e = rightEarRest_.bone.Get())
    e->localRotation = rightEarRest_.rotation + earTrail_ + flutter - grounded_ * 4 * bob + 20 * knock;
  if (engine::GameObject* e = leftEarRest_.bone.Get())
    e->localRotation = leftEarRest_.rotation + earTrail_ * 0.8f - flutter - grounded_ * 3 * bob + 16 * knock;
  const float wing = wingLift_ + flapAmplitude_ * beat;
  if (engine::GameObject* w = rightWingRest_.bone.Get())
    w->localRotation = rightWingRest_.rotation - wing - grounded_ * 8 * bob;
  if (engine::GameObject* w = leftWingRest_.bone.Get())
    w->localRotation = leftWingRest_.rotation - wing * 0.85f - grounded_ * 6 * bob;
  // In the air the feet draw up under the body.
  for (const BoneRest* foot : {&rightFootRest_, &leftFootRest_})
    if (engine::GameObject* f = foot->bone.Get()) {
      const float inward = foot->position.x > 0 ? -0.05f : 0.05f;
      f->localPosition = foot->position + engine::Vec3{inward * tuck_, 0.08f * tuck_, 0};
    }
}

}  // namespace game
