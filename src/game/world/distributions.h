#pragma once
// Float and integer ranges sampled from a random source.
#include <cstdint>

#include "engine/settings/reflection.h"
#include "game/world/seeded_random.h"

namespace game {

// A float interval. No order is enforced: with minimum > maximum samples fall between
// the two the other way round.
struct MinMaxFloat {
  float minimum = 0;
  float maximum = 0;

  MinMaxFloat() = default;
  MinMaxFloat(float min, float max) : minimum(min), maximum(max) {}

  float Sample(SeededRandom& random) const { return random.FloatRange(minimum, maximum); }
  float Sample() const { return Sample(SeededRandom::shared()); }

  void VisitSettings(engine::SettingsVisitor& v) {
    v("minimum", minimum);
    v("maximum", maximum);
  }
};

// An integer interval, inclusive at both ends.
struct MinMaxInt {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;

  MinMaxInt() = default;
  MinMaxInt(std::int32_t min, std::int32_t max) : minimum(min), maximum(max) {}

  // Throws std::out_of_range when maximum < minimum - 1, and when maximum is the
  // largest int32 (the exclusive end wraps round to the smallest).
  std::int32_t Sample(SeededRandom& random) const {
    const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(maximum) + 1u);
    return random.IntRange(minimum, end);
  }

  void VisitSettings(engine::SettingsVisitor& v) {
    v("minimum", minimum);
    v("maximum", maximum);
  }
};

}  // namespace game
