/*
 * Pins the rule that decides whether two looks match, on which edibility rests, and the names and
 * numbers of the look enums. Each table row is tried in both directions, with colour counted and
 * with colour ignored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/creatures/combination_type.h"

namespace game {
namespace {

using E = EarType;
using W = WingType;
using C = ColorType;

TEST(CombinationTypeTest, MatchingTable) {
  struct Case {
    CombinationType a, b;
    bool withColor, ignoringColor;
  };
  // One shared feature is enough. Ears or wings that are None on both sides do not count as
  // shared, so None/None/Red against None/None/Green fails, whereas two None colours do match.
  const std::vector<Case> cases{
      {{E::None, W::None, C::Blue}, {E::Long, W::Bat, C::Blue}, true, false},
      {{E::Long, W::None, C::Red}, {E::Long, W::Bird, C::Green}, true, true},
      {{E::Round, W::Angel, C::Red}, {E::Horns, W::Angel, C::Yellow}, true, true},
      {{E::None, W::None, C::Red}, {E::None, W::None, C::Green}, false, false},
      {{E::None, W::None, C::Red}, {E::None, W::None, C::Red}, true, false},
      {{E::None, W::None, C::None}, {E::Long, W::Bat, C::None}, true, false},
      {{E::Long, W::Bat, C::Pink}, {E::Round, W::Bird, C::Purple}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.a) + " / " + Describe(c.b));
    EXPECT_EQ(MatchCombinationTypes(c.a, c.b, false), c.withColor);
    EXPECT_EQ(MatchCombinationTypes(c.a, c.b, true), c.ignoringColor);
    // The rule is symmetric.
    EXPECT_EQ(MatchCombinationTypes(c.b, c.a, false), c.withColor);
    EXPECT_EQ(MatchCombinationTypes(c.b, c.a, true), c.ignoringColor);
    // Eating uses the rule with colour counted.
    EXPECT_EQ(IsEdible(c.a, c.b), c.withColor);
  }
}

TEST(CombinationTypeTest, EqualityAndNames) {
  EXPECT_EQ(CombinationType(E::Long, W::Bat, C::Blue), CombinationType(E::Long, W::Bat, C::Blue));
  EXPECT_NE(CombinationType(E::Long, W::Bat, C::Blue), CombinationType(E::Long, W::Bat, C::Grey));
  EXPECT_EQ(CombinationType(), CombinationType(E::None, W::None, C::None));
  EXPECT_EQ(NameOf(C::Yellow), "Yellow");
  EXPECT_EQ(NameOf(C::Grey), "Grey");
  EXPECT_EQ(NameOf(E::Horns), "Horns");
  EXPECT_EQ(NameOf(W::Angel), "Angel");
  // Fixes the numeric values, so reordering or inserting enumerators fails here.
  EXPECT_EQ(static_cast<int>(C::Grey), 7);
  EXPECT_EQ(static_cast<int>(W::Angel), 3);
  // A value outside the enum is named by its number instead of failing.
  EXPECT_EQ(NameOf(static_cast<C>(12)), "12");
}

}  // namespace
}  // namespace game
