/*
 * Keeps a strip of background objects moving and replenished. Start fills the strip, then each
 * Update drops what has passed xDeath, moves the rest and spawns a new object at xSpawn when the
 * timer runs out. An object's height decides both its speed and its scale, so nothing beyond a
 * reference is stored for it.
 */
#include "game/world/background_spawner.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "game/world/i_play_state.h"
#include "game/world/game_util.h"

namespace game {

void BackgroundSpawner::VisitStripSettings(engine::SettingsVisitor& v) {
  v("yRange", yRange);
  v("xSpeed", xSpeed);
  v("scaleRange", scaleRange);
  v("spawnPeriod", spawnPeriod);
  v("xSpawn", xSpawn);
  v("xDeath", xDeath);
}

float BackgroundSpawner::SpeedAt(float y) const {
  return GameUtil::Blend(xSpeed.minimum, xSpeed.maximum, GameUtil::BlendWeight(yRange.minimum, yRange.maximum, y));
}

float BackgroundSpawner::ScaleAt(float y) const {
  return GameUtil::Blend(scaleRange.minimum, scaleRange.maximum,
                         GameUtil::BlendWeight(yRange.minimum, yRange.maximum, y));
}

void BackgroundSpawner::Start() {
  gameState_ = Require<IPlayState>(Where::Scene);
  CheckTemplates();
  spawned_.clear();
  // The clamp matters because a negative count cast to size_t would become huge; -1 reserves 16.
  spawned_.reserve(static_cast<std::size_t>(std::max(InitialCount(), 0)) + 16);
  spawnTimer_ = spawnPeriod.Sample();
  SpawnInitial();
}

void BackgroundSpawner::SpawnOne() {
  const float y = yRange.Sample();
  const engine::Template& tmpl = NextTemplate();
  engine::GameObject& copy =
      scene().Instantiate(tmpl, {xSpawn, y, 0}, tmpl.data().value("rotation", 0.0f), &gameObject());
  const float scale = ScaleAt(y);
  copy.localScale = {scale, scale, copy.localScale.z};
  spawned_.push_back(copy.ToRef());
}

void BackgroundSpawner::SpawnInitial() {
  for (int i = 0; i < InitialCount(); ++i) SpawnOne();
  // Ordered by min and max because xSpawn may be the larger end: 12 and -12 give a strip from -12
  // to 12.
  const MinMaxFloat strip(std::min(xSpawn, xDeath), std::max(xSpawn, xDeath));
  for (const auto& object : spawned_) {
    const engine::Vec3 p = object->Position();
    // Only x is redrawn. The scale was chosen from y in SpawnOne, so y must stay.
    object->SetPosition({strip.Sample(), p.y, 0});
  }
}

void BackgroundSpawner::RemovePassed() {
  for (const auto& object : spawned_)
    if (object && object->Position().x < xDeath) scene().Destroy(*object);
  // What was destroyed here or elsewhere reads empty, so one pass drops both.
  spawned_.erase(std::remove_if(spawned_.begin(), spawned_.end(), [](const auto& o) { return !o; }), spawned_.end());
}

void BackgroundSpawner::MoveAll(float dt) {
  for (const auto& object : spawned_) {
    const engine::Vec3 p = object->Position();
    object->SetPosition({p.x + SpeedAt(p.y) * dt, p.y, 0});
  }
}

void BackgroundSpawner::Update() {
  if (!gameState_ || gameState_->paused() || gameState_->gameOver()) return;
  const float dt = time().deltaTime;
  // Must come before MoveAll, which uses every reference unchecked and relies on the empty ones
  // being gone.
  RemovePassed();
  MoveAll(dt);
  spawnTimer_ -= dt;
  if (spawnTimer_ <= 0) {
    // A fresh period is drawn without carrying over the overshoot, so a long frame spawns one
    // object, not several.
    spawnTimer_ = spawnPeriod.Sample();
    SpawnOne();
  }
}

}  // namespace game
