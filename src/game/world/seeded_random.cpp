/*
 * Produces the game's random numbers: a 32-bit seed is spread over four state words, Next steps
 * them and yields 64 bits, and the float and integer draws each scale one such step. Without a
 * given seed, the clock supplies it.
 */
#include "game/world/seeded_random.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "engine/core/split_mix.h"

namespace game {
namespace {

// k must be 1 to 63; 0 would shift right by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::int32_t TimeSeed() {
  const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

}  // namespace

SeededRandom::SeededRandom(std::int32_t seed) { Reseed(seed); }

SeededRandom::SeededRandom() : SeededRandom(TimeSeed()) {}

SeededRandom& SeededRandom::shared() {
  static SeededRandom instance;
  return instance;
}

void SeededRandom::Reseed(std::int32_t seed) {
  // Goes through uint32 so that a negative seed is not sign-extended: -1 becomes 4294967295.
  std::uint64_t x = static_cast<std::uint32_t>(seed);
  for (auto& s : state_) s = engine::SplitMix64(x);
}

std::uint64_t SeededRandom::Next() {
  const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

float SeededRandom::NextFloat() {
  // Keeps the top 53 bits, as many as a double holds exactly.
  const double unit = static_cast<double>(Next() >> 11) * 0x1.0p-53;
  return static_cast<float>(unit);
}

float SeededRandom::FloatRange(float min, float max) {
  const float difference = max - min;
  const float product = difference * NextFloat();
  return min + product;
}

std::int32_t SeededRandom::IntRange(std::int32_t min, std::int32_t maxExclusive) {
  if (min > maxExclusive)
    throw std::out_of_range("IntRange: min " + std::to_string(min) + " is greater than maxExclusive " +
                            std::to_string(maxExclusive));
  // Widened first, since the full span does not fit in an int32. With min 10, maxExclusive 14 and
  // a Next() of 2^63, range is 4, offset 2 and the result 12.
  const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // The high word of a 64×32-bit product: uniform over the range to within 2^-32.
  const auto offset = static_cast<std::uint64_t>((static_cast<unsigned __int128>(Next()) * range) >> 64);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(offset));
}

}  // namespace game
