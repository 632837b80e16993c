/*
 * Simulates short-lived particles on the CPU and turns them into quads. Waking seeds the
 * generator, playing opens a cycle with a burst, and each step ages and moves the particles,
 * removes the expired ones and then emits what the rate owes. Collecting quads only reads that
 * state, so size and colour are worked out from age at draw time and never stored.
 */
#include "engine/render/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/split_mix.h"
#include "engine/engine.h"

namespace engine {

void ParticleEffect::VisitSettings(SettingsVisitor& v) {
  v("duration", duration);
  v("looping", looping);
  v("playOnAwake", playOnAwake);
  v("burst", burst);
  v("rate", rate);
  v("maxParticles", maxParticles);
  v("lifetime", lifetime);
  v("speed", speed);
  v("direction", direction);
  v("spread", spread);
  v("emitOffset", emitOffset);
  v("emitRadius", emitRadius);
  v("gravity", gravity);
  v("startSize", startSize);
  v("endSize", endSize);
  v("startColor", startColor);
  v("endColor", endColor);
  v("sprite", sprite);
  v("shape", shape);
  v("worldSpace", worldSpace);
  v("order", order);
  v("seed", seed);
}

// The seed must be set before Play, whose burst already draws random numbers.
void ParticleEffect::Wake() {
  rng_ = static_cast<std::uint32_t>(seed);
  // Room for every particle at once, so emitting never allocates in a frame.
  particles_.reserve(static_cast<std::size_t>(std::clamp(maxParticles, 0, 4096)));
  if (playOnAwake) Play();
}

// Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result is at
// least 0 and always below 1.
float ParticleEffect::Random01() {
  const std::uint64_t z = SplitMix64(rng_);
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

void ParticleEffect::Play() {
  if (playing_) return;
  playing_ = true;
  cycleTime_ = 0;
  pending_ = 0;
  Emit(burst);
}

void ParticleEffect::Stop() { playing_ = false; }

void ParticleEffect::Clear() { particles_.clear(); }

// Particles beyond maxParticles are dropped, not owed for later. The order of the random draws is
// part of the result: reordering them changes what a given seed produces.
void ParticleEffect::Emit(int count) {
  const Vec3 origin = gameObject().Position();
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    const float angle = (direction + (Random01() - 0.5f) * spread) * std::numbers::pi_v<float> / 180.0f;
    const float s = Between(speed);
    p.velocity = {std::cos(angle) * s, std::sin(angle) * s};
    const float placeAngle = Random01() * 2 * std::numbers::pi_v<float>;
    // The square root spreads particles evenly over the disc: a draw of 0.25 lands at half the
    // radius, which encloses a quarter of the area.
    const float placeDistance = emitRadius * std::sqrt(Random01());
    p.position = {emitOffset.x + std::cos(placeAngle) * placeDistance,
                  emitOffset.y + std::sin(placeAngle) * placeDistance};
    if (worldSpace) p.position = p.position + origin.xy();
    // The floor keeps the division by lifetime in CollectQuads away from zero.
    p.lifetime = std::max(Between(lifetime), 1e-3f);
    particles_.push_back(p);
  }
}

void ParticleEffect::Update() { Step(time().deltaTime); }

void ParticleEffect::Step(float dt) {
  if (dt <= 0) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = p.velocity + gravity * dt;
    p.position = p.position + p.velocity * dt;
  }
  // Expired particles go before Emit runs, which frees their places under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing_) return;
  cycleTime_ += dt;
  // Only the part of dt inside the cycle emits. With duration 1, a step of 0.25 from 0.9 reaches
  // 1.15, so 0.1 s counts; at rate 25 that owes 2.5 particles: 2 now, 0.5 carried over.
  const float emitting = std::min(dt, std::max(0.0f, dt - std::max(0.0f, cycleTime_ - duration)));
  pending_ += rate * emitting;
  const int due = static_cast<int>(pending_);
  pending_ -= static_cast<float>(due);
  Emit(due);
  if (cycleTime_ >= duration) {
    // A zero duration ends here even when looping, since fmod by zero gives NaN.
    if (looping && duration > 0) {
      cycleTime_ = std::fmod(cycleTime_, duration);
      Emit(burst);
    } else {
      playing_ = false;
    }
  }
}

void ParticleEffect::CollectQuads(std::vector<DrawQuad>& out) const {
  const GameObject& object = gameObject();
  const Vec2 scale = object.LossyScale();
  // The larger axis scales both sides, so particles stay square under uneven or mirrored scale.
  const float sizeScale = std::max(std::fabs(scale.x), std::fabs(scale.y));
  const Vec3 origin = object.Position();
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    DrawQuad q;
    q.sprite = sprite.data;
    q.shape = shape;
    q.center = worldSpace ? p.position : Vec2{origin.x + p.position.x * scale.x, origin.y + p.position.y * scale.y};
    const float size = (startSize + (endSize - startSize) * t) * sizeScale;
    q.size = {size, size};
    q.color = {startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
               startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t};
    q.order = order;
    out.push_back(q);
  }
}

}  // namespace engine
