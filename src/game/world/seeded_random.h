#pragma once
// The game's random source: seeded (the level comes out the same on every run) or shared.
#include <cstdint>

namespace game {

// A source of uniform draws. The generator is xoshiro256** with its 256-bit state
// filled from the 32-bit seed by SplitMix64, so one seed always gives one sequence.
// Every draw below advances the generator by exactly one step.
class SeededRandom {
 public:
  explicit SeededRandom(std::int32_t seed);
  // Seeded from a time-dependent value.
  SeededRandom();
  virtual ~SeededRandom() = default;

  // The one process-wide source, made seedless on first use and never replaced.
  static SeededRandom& shared();

  // min + (max - min) × NextFloat(), in single precision; one draw.
  virtual float FloatRange(float min, float max);
  // A double uniform in [0, 1) rounded to single precision, so 1.0 can occur (rarely).
  virtual float NextFloat();
  // Uniform in [min, maxExclusive); min == maxExclusive gives min. Throws
  // std::out_of_range when min > maxExclusive.
  virtual std::int32_t IntRange(std::int32_t min, std::int32_t maxExclusive);

  // Starts the sequence of `seed` again (headless runs fix the shared source with it).
  void Reseed(std::int32_t seed);

 private:
  std::uint64_t Next();
  std::uint64_t state_[4];
};

}  // namespace game
