#pragma once
// A particle effect: bursts and streams of small fading quads (poofs, clouds).
// Deterministic: its own seeded generator, stepped by the scaled frame time.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/drawable.h"
#include "engine/render/sprite.h"

namespace engine {

class ParticleEffect : public Drawable {
 public:
  // One cycle of emission, in seconds; a looping effect starts the next cycle at its end.
  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = false;
  int burst = 0;      // particles at the start of each cycle
  float rate = 0;     // particles per second during a cycle
  int maxParticles = 100;
  Vec2 lifetime{1, 1};  // seconds, from .x to .y
  Vec2 speed{1, 1};     // world units per second, from .x to .y
  float direction = 90;  // degrees, counter-clockwise from +x
  float spread = 360;    // degrees around `direction`
  Vec2 emitOffset{};     // emitter centre relative to the object
  float emitRadius = 0;  // particles start within this distance of the centre
  Vec2 gravity{};        // world units per second squared
  float startSize = 0.2f;
  float endSize = 0.2f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  Asset<Sprite> sprite;  // tinted by the colour; without one, a flat `shape`
  DrawQuad::Shape shape = DrawQuad::Shape::Circle;
  bool worldSpace = false;  // false: particles move with the object
  int order = 0;
  int seed = 1;

  void VisitSettings(SettingsVisitor& v) override;
  void Wake() override;
  void Update() override;
  void CollectQuads(std::vector<DrawQuad>& out) const override;

  // Starts emitting; no effect while already playing.
  void Play();
  // Stops emitting; the particles already out live their lives.
  void Stop();
  // Removes every particle at once.
  void Clear();
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still out.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  std::size_t ParticleCount() const { return particles_.size(); }

  // Advances the effect by `dt` seconds (Update does this with the scaled frame time).
  void Step(float dt);

 private:
  struct Particle {
    Vec2 position;  // world, or relative to the object when not worldSpace
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
  };
  float Random01();
  float Between(Vec2 range) { return range.x + (range.y - range.x) * Random01(); }
  void Emit(int count);

  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float pending_ = 0;  // fractional particles owed by `rate`
  std::uint64_t rng_ = 0;
};

}  // namespace engine
