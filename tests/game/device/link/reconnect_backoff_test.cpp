// The waits between attempts to win a lost link back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/device/link/reconnect_backoff.h"

namespace {

using game::ReconnectBackoff;
using testing::ElementsAreArray;

// Every Next() returns a wait and also counts as an attempt, so this moves b forward: a second
// call carries on from where the first stopped unless Reset() comes between.
std::vector<double> Waits(ReconnectBackoff& b, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(b.Next());
  return out;
}

TEST(ReconnectBackoff, DoublesFromTheFirstWaitUpToTheLimitAndStaysThere) {
  struct Case {
    double first, limit;
    std::vector<double> waits;
  };
  // The limit need not be a doubling of the first wait: from 3 with limit 10 the waits are 3, 6,
  // then 10, because 12 is cut down. A first wait equal to the limit is accepted and simply
  // repeats.
  for (const Case& c : {Case{1, 30, {1, 2, 4, 8, 16, 30, 30, 30}},
                        Case{0.25, 1, {0.25, 0.5, 1, 1, 1}},
                        Case{5, 5, {5, 5, 5}},
                        Case{3, 10, {3, 6, 10, 10}}}) {
    ReconnectBackoff b;
    ASSERT_TRUE(b.Configure(c.first, c.limit));
    b.Reset();
    EXPECT_THAT(Waits(b, static_cast<int>(c.waits.size())), ElementsAreArray(c.waits)) << c.first << ".." << c.limit;
    EXPECT_EQ(b.attempts(), static_cast<int>(c.waits.size()));
  }
}

TEST(ReconnectBackoff, ADefaultOneWaitsOneTwoFourUpToThirtySeconds) {
  ReconnectBackoff b;
  b.Reset();
  EXPECT_THAT(Waits(b, 7), ElementsAreArray({1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}));
}

TEST(ReconnectBackoff, ResetStartsAgainFromTheFirstWait) {
  ReconnectBackoff b(1, 30);
  b.Reset();
  Waits(b, 4);
  b.Reset();
  EXPECT_EQ(b.attempts(), 0);
  EXPECT_THAT(Waits(b, 2), ElementsAreArray({1.0, 2.0}));
}

TEST(ReconnectBackoff, ALongRunNeverOverflowsPastTheLimit) {
  ReconnectBackoff b(1, 30);
  b.Reset();
  // The exponent stops at 10 because 1024 is already far above the limit of 30. Plain doubling
  // from 1 would reach infinity after 1024 steps, which 5000 calls go well past.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(std::min(b.Next(), 30.0), std::min(std::pow(2.0, std::min(i, 10)), 30.0));
  EXPECT_EQ(b.Next(), 30.0);
}

TEST(ReconnectBackoff, WaitsThatCannotWorkAreRefusedAndTheOldOnesKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double first, limit;
  };
  // NaN makes every ordered comparison false, so a check that only asks whether the limit is below
  // the first wait would let it in.
  for (const Case& c : {Case{0, 30}, Case{-1, 30}, Case{2, 1}, Case{nan, 30}, Case{1, nan}, Case{1, inf},
                        Case{1, ReconnectBackoff::kLongestWait * 2}}) {
    ReconnectBackoff b(0.5, 4);
    EXPECT_FALSE(b.Configure(c.first, c.limit)) << c.first << ".." << c.limit;
    b.Reset();
    EXPECT_THAT(Waits(b, 5), ElementsAreArray({0.5, 1.0, 2.0, 4.0, 4.0}));
  }
}

}  // namespace
