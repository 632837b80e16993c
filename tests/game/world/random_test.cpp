/*
 * Pins down a seeded random source, the int and float intervals and weighted picks that draw from
 * it, and the arithmetic of a clamped blend. Some tests run the real source with a fixed seed, so
 * even their statistical bounds give the same result in every run. Others replace its FloatRange
 * and IntRange with scripted values and compare the recorded calls. The order, number and bounds
 * of the draws are therefore part of what is tested, since one extra draw would shift all later
 * results of a seed.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/world/distributions.h"
#include "game/world/game_util.h"
#include "game/world/seeded_random.h"
#include "game/world/weighted_choice.h"

namespace game {
namespace {

TEST(SeededRandomTest, SameSeedGivesSameSequenceOfEveryDraw) {
  SeededRandom a(1234), b(1234), other(1235);
  bool differs = false;
  for (int i = 0; i < 200; ++i) {
    const float fa = a.NextFloat();
    EXPECT_EQ(fa, b.NextFloat());
    EXPECT_EQ(a.FloatRange(-3, 7), b.FloatRange(-3, 7));
    EXPECT_EQ(a.IntRange(-5, 50), b.IntRange(-5, 50));
    // The flag gathers over all rounds because two seeds may agree on a single draw; one
    // difference is enough.
    differs |= fa != other.NextFloat();
    // The third source makes the same draws per round, so its floats are compared at equal
    // positions in the sequence.
    other.FloatRange(-3, 7);
    other.IntRange(-5, 50);
  }
  EXPECT_TRUE(differs);
}

TEST(SeededRandomTest, ReseedStartsTheSequenceAgain) {
  SeededRandom a(-7);
  const float first = a.NextFloat();
  const int second = a.IntRange(0, 1000);
  a.Reseed(-7);
  EXPECT_EQ(first, a.NextFloat());
  EXPECT_EQ(second, a.IntRange(0, 1000));
}

TEST(SeededRandomTest, DrawsStayInTheirRanges) {
  SeededRandom r(99);
  for (int i = 0; i < 5000; ++i) {
    const float f = r.NextFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
    // The width of this interval, 4294967295, does not fit an int, so subtracting the bounds as
    // ints would overflow. Only the exclusive upper end needs checking.
    const int n = r.IntRange(INT_MIN, INT_MAX);
    EXPECT_LT(n, INT_MAX);
    const int small = r.IntRange(-2, 2);
    EXPECT_GE(small, -2);
    EXPECT_LT(small, 2);
  }
  // An empty interval yields its start, while a reversed one throws.
  EXPECT_EQ(r.IntRange(4, 4), 4);
  EXPECT_THROW(r.IntRange(5, 4), std::out_of_range);
}

TEST(SeededRandomTest, FloatRangeIsEvaluatedInSinglePrecision) {
  SeededRandom a(5), b(5);
  for (int i = 0; i < 100; ++i) {
    const float unit = b.NextFloat();
    // Floats near 1e7 are 1 apart, so this difference rounds to -1e7 and the 0.1 is lost.
    // Computing it in double would keep the 0.1 and could miss the exact comparison below.
    const float difference = 0.1f - 1e7f;
    const float expected = 1e7f + difference * unit;
    EXPECT_EQ(a.FloatRange(1e7f, 0.1f), expected);
  }
}

TEST(SeededRandomTest, SharedIsOneInstance) { EXPECT_EQ(&SeededRandom::shared(), &SeededRandom::shared()); }

TEST(DistributionsTest, MinMaxIntIsInclusiveAtBothEnds) {
  SeededRandom r(3);
  std::array<int, 3> counts{};
  const MinMaxInt range(2, 4);
  for (int i = 0; i < 3000; ++i) {
    const int v = range.Sample(r);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 4);
    // The fatal asserts above keep this index within 0 to 2.
    ++counts[static_cast<std::size_t>(v - 2)];
  }
  // The expected share is 3000 / 3 = 1000; the tolerance is over four standard deviations of about
  // 26.
  for (int c : counts) EXPECT_NEAR(c, 1000, 120);
  EXPECT_EQ(MinMaxInt(3, 3).Sample(r), 3);
  EXPECT_THROW(MinMaxInt(5, 3).Sample(r), std::out_of_range);
  EXPECT_EQ(MinMaxInt(5, 4).Sample(r), 5);  // empty interval: the end is the start
  // An inclusive end of INT_MAX has no exclusive bound one above it that fits an int.
  EXPECT_THROW(MinMaxInt(0, INT_MAX).Sample(r), std::out_of_range);
}

TEST(DistributionsTest, MinMaxFloatSamplesReversedAndEmptyIntervals) {
  SeededRandom r(4);
  for (int i = 0; i < 1000; ++i) {
    // Unlike the int interval, a float interval may run downwards.
    const float v = MinMaxFloat(1, 0.6f).Sample(r);
    EXPECT_GE(v, 0.6f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_EQ(MinMaxFloat(5, 5).Sample(r), 5.0f);
  EXPECT_EQ(MinMaxFloat(5, 5).Sample(), 5.0f);
}

// A source that hands out scripted draws and records what was asked.
class ScriptedRandom : public SeededRandom {
 public:
  ScriptedRandom() : SeededRandom(0) {}
  std::deque<float> floats;
  std::deque<int> ints;
  std::vector<std::string> calls;

  // Ignores the bounds, so a script can return a value beyond the total weight. Each call needs a
  // queued float, as front() on an empty deque is undefined.
  float FloatRange(float min, float max) override {
    calls.push_back("FloatRange(" + Num(min) + "," + Num(max) + ")");
    const float v = floats.front();
    floats.pop_front();
    return v;
  }
  int IntRange(int min, int maxExclusive) override {
    calls.push_back("IntRange(" + std::to_string(min) + "," + std::to_string(maxExclusive) + ")");
    // With no scripted int left, the lowest index is returned.
    const int v = ints.empty() ? min : ints.front();
    if (!ints.empty()) ints.pop_front();
    return v;
  }

 private:
  // Drops trailing zeros, then a bare point: 2.500000 becomes 2.5, and 6.000000 becomes 6. The
  // point stops the trimming, so 10 keeps its own zero.
  static std::string Num(float f) {
    std::string s = std::to_string(f);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
};

struct Entry : Weighted {
  Entry(int id_, float w) : Weighted(w), id(id_) {}
  int id;
  // The weight takes no part in equality.
  friend bool operator==(const Entry& a, const Entry& b) { return a.id == b.id; }
};

std::vector<int> Ids(const std::vector<Entry>& list) {
  std::vector<int> ids;
  for (auto& e : list) ids.push_back(e.id);
  return ids;
}

TEST(WeightedChoiceTest, DrawsTheFallbackFirstThenOneFloatPerPass) {
  ScriptedRandom r;
  r.ints = {2};
  r.floats = {2.5f};
  std::vector<Entry> list{{1, 1}, {2, 2}, {3, 3}};
  const Entry picked = WeightedChoice::Pick(r, list);
  EXPECT_EQ(picked.id, 2);  // 2.5 passes the first weight (1) and lands in the second (1.5 <= 2)
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"IntRange(0,3)", "FloatRange(0,6)"}));
}

TEST(WeightedChoiceTest, APassThatSelectsNothingRemovesARandomEntry) {
  ScriptedRandom r;
  r.ints = {0, 1};      // fallback index, then the entry removed after the empty pass
  r.floats = {9, 0.5f};  // above the total, then into the first remaining entry
  std::vector<Entry> list{{1, 1}, {2, 1}, {3, 1}};
  // The draw of 9 exceeds the total of 3, so index 1 removes entry 2. The next total is 2, and 0.5
  // lands in entry 1.
  EXPECT_EQ(WeightedChoice::Pick(r, list).id, 1);
  EXPECT_EQ(Ids(list), (std::vector<int>{3}));
  EXPECT_EQ(r.calls,
            (std::vector<std::string>{"IntRange(0,3)", "FloatRange(0,3)", "IntRange(0,3)", "FloatRange(0,2)"}));
}

TEST(WeightedChoiceTest, ARejectedEntryStaysRemovedAndTheScanGoesOn) {
  ScriptedRandom r;
  r.ints = {0};
  r.floats = {0.5f};
  std::vector<Entry> list{{1, 1}, {2, 1}, {3, 1}};
  const Entry picked = WeightedChoice::Pick<Entry>(r, list, [](const Entry& e) { return e.id != 1; });
  EXPECT_EQ(picked.id, 2);
  EXPECT_EQ(Ids(list), (std::vector<int>{3}));
  // The rejection costs no new draw: one int for the fallback and one float for the pass.
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(WeightedChoiceTest, WhenEverythingIsRejectedTheUnfilteredFallbackIsReturned) {
  SeededRandom r(11);
  std::vector<Entry> list{{1, 1}, {2, 5}, {3, 0}};
  const Entry picked = WeightedChoice::Pick<Entry>(r, list, [](const Entry&) { return false; });
  // The fallback is drawn before the filter is applied, so whichever entry it hits is acceptable
  // here.
  EXPECT_TRUE(picked.id >= 1 && picked.id <= 3);
  EXPECT_TRUE(list.empty());
}

TEST(WeightedChoiceTest, ANullEntryEndsThePassAndIsNeverReturned) {
  ScriptedRandom r;
  r.ints = {1};
  r.floats = {0, 0};
  auto a = std::make_shared<Entry>(1, 0);
  std::vector<std::shared_ptr<Entry>> list{nullptr, a};
  EXPECT_EQ(WeightedChoice::Pick(r, list), a);
  EXPECT_TRUE(list.empty());
  // The pass ended by the null draws no int for a random removal. In the second pass a draw of 0
  // still selects the entry of weight 0.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"IntRange(0,2)", "FloatRange(0,0)", "FloatRange(0,0)"}));
}

TEST(WeightedChoiceTest, EdgeCasesOfTheListForm) {
  SeededRandom r(8);
  std::vector<Entry> one{{7, 2}};
  EXPECT_EQ(WeightedChoice::Pick(r, one).id, 7);
  EXPECT_TRUE(one.empty());

  std::vector<Entry> zeros{{1, 0}, {2, 0}, {3, 0}};
  // The total is 0, and a draw equal to the weight counts as a hit, so the first entry wins.
  EXPECT_EQ(WeightedChoice::Pick(r, zeros).id, 1);

  std::vector<Entry> empty;
  EXPECT_THROW(WeightedChoice::Pick(r, empty), std::out_of_range);
}

TEST(WeightedChoiceTest, ArrayFormLeavesTheEntriesAndFollowsTheWeights) {
  SeededRandom r(21);
  const std::vector<Entry> entries{{1, 1}, {2, 3}};
  int second = 0;
  for (int i = 0; i < 4000; ++i)
    if (WeightedChoice::Pick(r, std::span<const Entry>(entries)).id == 2) ++second;
  // Weights 1 and 3 give the second entry 3/4 of 4000 picks.
  EXPECT_NEAR(second, 3000, 150);
  EXPECT_EQ(Ids(entries), (std::vector<int>{1, 2}));
  const std::vector<Entry> none;
  EXPECT_THROW(WeightedChoice::Pick(r, std::span<const Entry>(none)), std::out_of_range);
}

TEST(GameUtilTest, BlendAndBlendWeightTable) {
  struct Case {
    float a, b, x, weight;
  };
  // The weight is the share of a: 1 up to a, falling to 0 at b. With a reversed or empty interval
  // there is no slope: x at or below a gives 1, so {2, -2, 0} yields 1 and not 0.5.
  for (const Case& c : std::vector<Case>{{0, 10, 5, 0.5f},
                                         {0, 10, -1, 1},
                                         {0, 10, 10, 0},
                                         {0, 10, 0, 1},
                                         {2, -2, 0, 1},
                                         {3, 3, 3, 1},
                                         {3, 3, 4, 0}})
    EXPECT_EQ(GameUtil::BlendWeight(c.a, c.b, c.x), c.weight) << c.a << " " << c.b << " " << c.x;

  struct BlendCase {
    float a, b, w, result;
  };
  // The weight is clamped to 0 and 1 before use: 0.25 gives 2 + (4 - 2) * 0.25 = 2.5, and 1.5
  // counts as 1.
  for (const BlendCase& c : std::vector<BlendCase>{{4, 2, 0.25f, 2.5f}, {4, 2, 1.5f, 4}, {4, 2, -1, 2}, {4, 2, 1, 4}})
    EXPECT_EQ(GameUtil::Blend(c.a, c.b, c.w), c.result) << c.a << " " << c.b << " " << c.w;

  // Blend of BlendWeight maps [a, b] onto [A, B], clamped at both ends.
  EXPECT_FLOAT_EQ(GameUtil::Blend(100, 200, GameUtil::BlendWeight(0, 10, 2.5f)), 125);
  // An x of 20 lies past b, so the weight is 0 and only the second value remains.
  EXPECT_EQ(GameUtil::Blend(100, 200, GameUtil::BlendWeight(0, 10, 20)), 200);
}

}  // namespace
}  // namespace game
