#include "game/ui/life_sprite_controller.h"

#include <cmath>

namespace game {

namespace {

constexpr float kPi = 3.14159265f;
enum LayerIndex { kBody, kLeftEar, kRightEar, kLeftWing, kRightWing, kFirstFace };

// Only when it differs: an asset's path is a string, and a copy of it may allocate.
void SetSprite(engine::Image& image, const engine::Asset<engine::Sprite>& sprite) {
  if (image.sprite.data != sprite.data || image.sprite.path != sprite.path) image.sprite = sprite;
}

void SetTint(engine::Image* image, engine::Color tint, float shade) {
  if (image) image->color = {tint.r * shade, tint.g * shade, tint.b * shade, image->color.a};
}

template <typename Entry>
void ShowPart(engine::Image* image, const Entry* entry) {
  if (!image) return;
  if (entry) SetSprite(*image, entry->sprite);
  image->color.a = entry ? 1.0f : 0.0f;
}

}  // namespace

void LifeSpriteController::VisitSettings(engine::SettingsVisitor& v) {
  v("bodies", bodies);
  v("leftEars", leftEars);
  v("rightEars", rightEars);
  v("leftWings", leftWings);
  v("rightWings", rightWings);
  v("bodySprite", bodySprite);
  v("leftEarSprite", leftEarSprite);
  v("rightEarSprite", rightEarSprite);
  v("leftWingSprite", leftWingSprite);
  v("rightWingSprite", rightWingSprite);
  v("face", face);
  v("catalogueScale", catalogueScale);
  v("backShade", backShade);
  v("popScale", popScale);
  v("popTime", popTime);
  v("pulseScale", pulseScale);
  v("pulsePeriod", pulsePeriod);
}

void LifeSpriteController::Start() { TakeRest(); }

// The places the scene gave the layers are their bones. Taken on first use: the row may
// compose an icon before the icon's own start.
void LifeSpriteController::TakeRest() {
  if (restTaken_) return;
  restTaken_ = true;
  auto layer = [](const engine::Ref<engine::Image>& image) {
    Layer l;
    if (auto* rt = image ? image->GetComponent<engine::RectTransform>() : nullptr) {
      l.rect = engine::MakeRef(rt);
      l.bone = rt->offset;
      l.offset = rt->offset;
      l.size = rt->size;
    }
    return l;
  };
  layers_.clear();
  for (auto* image : {&bodySprite, &leftEarSprite, &rightEarSprite, &leftWingSprite, &rightWingSprite})
    layers_.push_back(layer(*image));
  for (auto& part : face) layers_.push_back(layer(part));
}

void LifeSpriteController::Place(Layer& layer, const engine::Vec2* entryOffset, const engine::Vec2* entrySize) {
  if (entryOffset) layer.offset = layer.bone + *entryOffset * catalogueScale;
  if (entrySize) layer.size = *entrySize * catalogueScale;
}

bool LifeSpriteController::SetCombination(const CombinationType& look) {
  TakeRest();
  const Body* body = FindBody(bodies, look.colorType);
  if (!body) return false;
  if (engine::Image* image = bodySprite.Get()) {
    if (body->sprite) SetSprite(*image, body->sprite);
    SetTint(image, body->tint, 1);
  }
  const Ear* leftEar = FindEar(leftEars, look.colorType, look.earType);
  const Ear* rightEar = FindEar(rightEars, look.colorType, look.earType);
  const Wing* leftWing = FindWing(leftWings, look.wingType);
  const Wing* rightWing = FindWing(rightWings, look.wingType);
  ShowPart(leftEarSprite.Get(), leftEar);
  ShowPart(rightEarSprite.Get(), rightEar);
  ShowPart(leftWingSprite.Get(), leftWing);
  ShowPart(rightWingSprite.Get(), rightWing);
  // The ears take the body's tint, the far one darker; the wings keep their own colours.
  SetTint(leftEarSprite.Get(), body->tint, backShade);
  SetTint(rightEarSprite.Get(), body->tint, 1);
  if (leftEar) Place(layers_[kLeftEar], &leftEar->offset, &leftEar->size);
  if (rightEar) Place(layers_[kRightEar], &rightEar->offset, &rightEar->size);
  if (leftWing) Place(layers_[kLeftWing], &leftWing->offset, &leftWing->size);
  if (rightWing) Place(layers_[kRightWing], &rightWing->offset, &rightWing->size);

  faceShown_ = look.colorType != ColorType::Grey;
  for (auto& part : face)
    if (part && part->gameObject().ActiveSelf() != faceShown_) part->gameObject().SetActive(faceShown_);
  shown_ = look;
  Scale(1);
  return true;
}

void LifeSpriteController::Pop() {
  if (popTime <= 0) return;  // no pop at all, rather than a division by 0
  popElapsed_ = 0;
}

void LifeSpriteController::SetPulsing(bool on) {
  if (on == pulsing()) return;
  pulseElapsed_ = on ? 0 : -1;
  if (!on && !popping()) Scale(1);
}

void LifeSpriteController::Update() {
  if (popElapsed_ < 0) {
    if (pulseElapsed_ < 0 || pulsePeriod <= 0) return;
    // Real time, as the pop: the menu's pause does not freeze the warning.
    pulseElapsed_ = std::fmod(pulseElapsed_ + time().unscaledDeltaTime, pulsePeriod);
    Scale(1 + (pulseScale - 1) * 0.5f * (1 - std::cos(2 * kPi * pulseElapsed_ / pulsePeriod)));
    return;
  }
  // Real time: a pop at the last life plays out over the game-over pause too.
  popElapsed_ += time().unscaledDeltaTime;
  const float u = popTime > 0 ? popElapsed_ / popTime : 1;
  if (u >= 1) {
    popElapsed_ = -1;
    Scale(1);
    return;
  }
  // Up fast, back with a small overshoot below the rest size.
  const float swell = std::sin(kPi * std::min(u * 1.6f, 1.0f));
  const float settle = u > 0.625f ? -0.08f * std::sin(kPi * (u - 0.625f) / 0.375f) : 0;
  Scale(1 + (popScale - 1) * swell + settle);
}

// Every layer about the icon's centre, where the layers hang from.
void LifeSpriteController::Scale(float factor) {
  for (Layer& l : layers_)
    if (engine::RectTransform* rt = l.rect.Get()) {
      rt->offset = l.offset * factor;
      rt->size = l.size * factor;
    }
}

}  // namespace game
