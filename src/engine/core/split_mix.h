#pragma once
#include <cstdint>

namespace engine {

// SplitMix64: advances `state` by one step and returns a well-mixed 64-bit value. Small,
// fast and fixed by the seed; used where a short repeatable stream is enough (particles)
// and to fill a larger generator's state from a small seed.
inline std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace engine
