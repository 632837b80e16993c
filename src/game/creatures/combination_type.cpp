/*
 * Puts a look into words and decides whether two looks match, by ears, then wings, then colour.
 */
#include "game/creatures/combination_type.h"

namespace game {

std::string Describe(const CombinationType& look) {
  return NameOf(look.earType) + " " + NameOf(look.wingType) + " " + NameOf(look.colorType);
}

bool MatchCombinationTypes(const CombinationType& a, const CombinationType& b, bool ignoreColor) {
  if (a.earType != EarType::None && a.earType == b.earType) return true;
  if (a.wingType != WingType::None && a.wingType == b.wingType) return true;
  // Long Bat Blue and Round Bird Blue match by colour alone, so ignoreColor makes them differ.
  if (ignoreColor) return false;
  return a.colorType == b.colorType;
}

}  // namespace game
