#pragma once
// Weighted random picks over lists of weighted entries.
//
// Draw order, which seeded callers depend on: one IntRange for the fallback, then per
// pass one FloatRange over the total weight, plus one IntRange for a pass that
// selected nothing (only through rounding).
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "game/world/seeded_random.h"
#include "game/world/weighted.h"

namespace game {

// True when an entry may be picked.
template <typename T>
using OptionFilter = std::function<bool(const T&)>;

namespace weighted_detail {
// Entries are weighted values, or pointers to them; a null pointer weighs nothing
// and is never returned.
template <typename T>
concept PointerLike = std::is_pointer_v<T> || requires(const T& t) {
  { static_cast<bool>(t) };
  { t->GetWeight() };
};
template <typename T>
float WeightOf(const T& e) {
  if constexpr (PointerLike<T>) {
    return e ? e->GetWeight() : 0.0f;
  } else {
    return e.GetWeight();
  }
}
template <typename T>
bool IsNull(const T& e) {
  if constexpr (PointerLike<T>) {
    return !e;
  } else {
    return false;
  }
}
}  // namespace weighted_detail

namespace WeightedChoice {

// Picks by weight from `list`, removing from it every entry that the pick selects (the
// returned one included). Throws std::out_of_range for an empty list.
template <typename T>
T Pick(SeededRandom& random, std::vector<T>& list, const OptionFilter<std::type_identity_t<T>>& filter) {
  const std::int32_t fallbackIndex = random.IntRange(0, static_cast<std::int32_t>(list.size()));
  if (list.empty()) throw std::out_of_range("Cannot pick from an empty list");
  T fallback = list[static_cast<std::size_t>(fallbackIndex)];

  while (!list.empty()) {
    float total = 0;
    for (const T& e : list) total += weighted_detail::WeightOf(e);
    float r = random.FloatRange(0, total);

    bool removed = false;
    for (std::size_t k = 0; k < list.size();) {
      const float w = weighted_detail::WeightOf(list[k]);
      if (r > w) {
        r -= w;
        ++k;
        continue;
      }
      T selected = std::move(list[k]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
      removed = true;
      if (weighted_detail::IsNull(selected)) break;
      if (filter(selected)) return selected;
      // Rejected: it stays removed, and the scan goes on with the entry now at k.
    }
    if (!removed)
      list.erase(list.begin() + random.IntRange(0, static_cast<std::int32_t>(list.size())));
  }
  return fallback;
}

template <typename T>
T Pick(SeededRandom& random, std::vector<T>& list) {
  return Pick<T>(random, list, [](const T&) { return true; });
}

// The array forms pick from a copy; the entries given stay as they are.
template <typename T>
T Pick(SeededRandom& random, std::span<const T> entries, const OptionFilter<std::type_identity_t<T>>& filter) {
  std::vector<T> copy(entries.begin(), entries.end());
  return Pick<T>(random, copy, filter);
}

template <typename T>
T Pick(SeededRandom& random, std::span<const T> entries) {
  std::vector<T> copy(entries.begin(), entries.end());
  return Pick<T>(random, copy);
}

}  // namespace WeightedChoice
}  // namespace game
