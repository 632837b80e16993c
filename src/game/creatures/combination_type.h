#pragma once
// A creature's look: ears, wings and colour, and the rule that decides who may eat whom.
#include <cstdint>
#include <span>
#include <string>

#include "engine/settings/reflection.h"

namespace game {

// Scene and template data store the traits by number; keep the numbers.
enum class EarType : std::int32_t { None = 0, Long = 1, Round = 2, Horns = 3 };
enum class WingType : std::int32_t { None = 0, Bat = 1, Bird = 2, Angel = 3 };
enum class ColorType : std::int32_t { None = 0, Blue = 1, Green = 2, Pink = 3, Purple = 4, Red = 5, Yellow = 6, Grey = 7 };

inline std::span<const char* const> EnumNames(EarType) {
  static constexpr const char* names[] = {"None", "Long", "Round", "Horns"};
  return names;
}
inline std::span<const char* const> EnumNames(WingType) {
  static constexpr const char* names[] = {"None", "Bat", "Bird", "Angel"};
  return names;
}
inline std::span<const char* const> EnumNames(ColorType) {
  static constexpr const char* names[] = {"None", "Blue", "Green", "Pink", "Purple", "Red", "Yellow", "Grey"};
  return names;
}

// The value's name as messages write it ("Yellow"); the number for a value outside the enum.
template <typename E>
  requires engine::NamedEnum<E>
std::string NameOf(E value) {
  const auto names = EnumNames(value);
  const auto i = static_cast<std::int32_t>(value);
  if (i >= 0 && static_cast<std::size_t>(i) < names.size()) return names[static_cast<std::size_t>(i)];
  return std::to_string(i);
}

// A look. Nothing changes a look once it is made, so copies and shared ones behave alike.
struct CombinationType {
  EarType earType = EarType::None;
  WingType wingType = WingType::None;
  ColorType colorType = ColorType::None;

  CombinationType() = default;
  CombinationType(EarType ear, WingType wing, ColorType color) : earType(ear), wingType(wing), colorType(color) {}

  friend bool operator==(const CombinationType&, const CombinationType&) = default;

  void VisitSettings(engine::SettingsVisitor& v) {
    v("earType", earType);
    v("wingType", wingType);
    v("colorType", colorType);
  }
};

// "Long Bat Blue", for logs and the trace.
std::string Describe(const CombinationType& look);

// Two looks match when they share ears or wings (None never counts), or, unless
// `ignoreColor`, share a colour (where None is an ordinary colour).
bool MatchCombinationTypes(const CombinationType& a, const CombinationType& b, bool ignoreColor);

// Whether a player with look `player` may eat a creature with look `creature`.
inline bool IsEdible(const CombinationType& player, const CombinationType& creature) {
  return MatchCombinationTypes(player, creature, false);
}

}  // namespace game
