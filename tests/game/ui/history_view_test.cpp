// The history page's rules on its view: the table's rows and their order, the plot's
// points, the best score, and the message that stands in for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "game/ui/history_view.h"
#include "support/portable.h"

namespace {

using game::BuildHistoryView;
using game::HistoryExcerpt;
using game::HistoryView;
using game::SessionRecord;

bool Utc(std::time_t t, std::tm& out) {
  const std::tm* tm = std::gmtime(&t);
  if (!tm) return false;
  out = *tm;
  return true;
}
bool NoCalendar(std::time_t, std::tm&) { return false; }

constexpr std::int64_t kNewYear = 1767225600000;  // 2026-01-01T00:00:00Z
const char* const kDash = "\xE2\x80\x93";

// `scores` newest first, as the history hands them over; every other run has a device.
HistoryExcerpt Kept(std::vector<int> scores) {
  HistoryExcerpt h;
  h.kept = true;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    SessionRecord s;
    s.id = static_cast<std::int64_t>(scores.size() - i);
    s.startedAtMs = kNewYear - static_cast<std::int64_t>(i) * 3'600'000;
    s.score = scores[i];
    s.stageReached = 1 + static_cast<int>(i % 3);
    s.secondsPlayed = 61.6;
    if (i % 2 == 0) {
      s.squeezes = scores[i] * 2;
      s.peakPercent = 118.4;
    }
    h.runs.push_back(s);
    h.bestScore = std::max(h.bestScore, scores[i]);
  }
  h.finishedRuns = static_cast<int>(scores.size());
  return h;
}

TEST(HistoryView, WithoutRunsToShowTheMessageSaysWhyAndNothingElseIsSet) {
  HistoryExcerpt notKept;
  HistoryExcerpt empty;
  empty.kept = true;
  HistoryExcerpt broken;
  broken.kept = true;
  broken.error = "database disk image is malformed " + std::string(200, 'x');
  const struct {
    const HistoryExcerpt* history;
    std::string message;
  } cases[] = {
      {&notKept, HistoryView::kNotKept},
      {&empty, HistoryView::kEmpty},
      {&broken, "The history cannot be read (database disk image is malformed xxx"},
  };
  for (const auto& c : cases) {
    const HistoryView v = BuildHistoryView(*c.history, 10, 30, Utc);
    EXPECT_THAT(v.message, ::testing::StartsWith(c.message));
    EXPECT_LT(v.message.size(), 130u) << "a long reason is cut to fit the page";
    EXPECT_TRUE(v.rows.empty());
    EXPECT_TRUE(v.best.empty());
    EXPECT_TRUE(v.scorePoints.empty());
    EXPECT_EQ(v.plotted, 0);
  }
}

TEST(HistoryView, TheTableShowsTheLastRunsNewestFirstWithADashForWhatWasNotMeasured) {
  const HistoryView v = BuildHistoryView(Kept({12, 30, 7, 4}), 3, 30, Utc);
  ASSERT_TRUE(v.message.empty());
  ASSERT_EQ(v.rows.size(), 3u);
  EXPECT_EQ(v.rows[0].when, "2026-01-01 00:00");
  EXPECT_EQ(v.rows[1].when, "2025-12-31 23:00");
  EXPECT_EQ(v.rows[0].score, "12");
  EXPECT_EQ(v.rows[1].score, "30");
  EXPECT_EQ(v.rows[2].score, "7");
  EXPECT_EQ(v.rows[0].stage, "1");
  EXPECT_EQ(v.rows[2].stage, "3");
  EXPECT_EQ(v.rows[0].seconds, "62");
  EXPECT_EQ(v.rows[0].squeezes, "24");
  EXPECT_EQ(v.rows[0].peak, "118");
  EXPECT_EQ(v.rows[1].squeezes, kDash);
  EXPECT_EQ(v.rows[1].peak, kDash);
  EXPECT_EQ(v.best, "Best score: 30 (4 runs)");
  EXPECT_EQ(BuildHistoryView(Kept({3}), 3, 30, Utc).best, "Best score: 3 (1 run)");
}

TEST(HistoryView, TheBestScoreIsTheHistorysOwnAlsoWhenThatRunIsNoLongerShown) {
  HistoryExcerpt h = Kept({5, 6});
  h.bestScore = 40;
  h.finishedRuns = 57;
  EXPECT_EQ(BuildHistoryView(h, 10, 30, Utc).best, "Best score: 40 (57 runs)");
}

TEST(HistoryView, NonsenseFromTheFileIsShownAsNoValueNotAsGarbage) {
  HistoryExcerpt h = Kept({2});
  h.runs[0].secondsPlayed = std::numeric_limits<double>::quiet_NaN();
  h.runs[0].peakPercent = -std::numeric_limits<double>::infinity();
  h.runs[0].score = -4;
  h.runs[0].startedAtMs = -1;  // a moment before 1970 is still a time
  HistoryView v = BuildHistoryView(h, 10, 30, Utc);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].seconds, kDash);
  EXPECT_EQ(v.rows[0].peak, kDash);
  // Windows' C library has no calendar before 1970: there the moment shows as unknown.
  EXPECT_EQ(v.rows[0].when, testing_support::kWindows ? "?" : "1969-12-31 23:59");
  EXPECT_FLOAT_EQ(v.scorePoints.at(0).y, 0.05f) << "a negative score sits on the floor of the plot, off its border";
  EXPECT_EQ(BuildHistoryView(h, 10, 30, NoCalendar).rows[0].when, "?");
}

TEST(HistoryView, ThePlotRunsOldestToNewestAcrossTheWidthAgainstARoundTop) {
  std::vector<int> scores;
  for (int i = 40; i > 0; --i) scores.push_back(i);  // newest first: 40, 39, ... 1
  const HistoryView v = BuildHistoryView(Kept(scores), 10, 30, Utc);
  EXPECT_EQ(v.plotted, 30);
  ASSERT_EQ(v.scorePoints.size(), 30u);
  // The oldest of the last 30 runs scored 11, the newest 40; the squeezes (twice the score
  // on every other run, the newest among them) reach 80.
  EXPECT_EQ(v.plotTop, 100);
  EXPECT_NEAR(v.scorePoints.front().x, 0.03f, 1e-6);
  EXPECT_NEAR(v.scorePoints.back().x, 0.97f, 1e-6);
  // Values 0..top lie within 5 % .. 95 % of the height, so no mark sits on the border.
  EXPECT_NEAR(v.scorePoints.front().y, 0.05f + 0.9f * 0.11f, 1e-6);
  EXPECT_NEAR(v.scorePoints.back().y, 0.05f + 0.9f * 0.40f, 1e-6);
  for (std::size_t i = 1; i < v.scorePoints.size(); ++i) EXPECT_GT(v.scorePoints[i].x, v.scorePoints[i - 1].x);
  ASSERT_EQ(v.squeezePoints.size(), 15u) << "only the runs with a device";
  EXPECT_NEAR(v.squeezePoints.back().y, 0.05f + 0.9f * 0.80f, 1e-6);
  EXPECT_EQ(v.squeezePoints.back().x, v.scorePoints.back().x);

  const HistoryView one = BuildHistoryView(Kept({3}), 10, 30, Utc);
  ASSERT_EQ(one.scorePoints.size(), 1u);
  EXPECT_EQ(one.scorePoints[0].x, 0.5f) << "a single run in the middle";
  EXPECT_EQ(one.plotTop, 10) << "its 6 squeezes are above 5";
}

TEST(HistoryView, TheEffortColumnsShowADashForRunsWithoutTheDeviceAndThePeakPlotCarriesDates) {
  HistoryExcerpt h = Kept({9, 8, 7, 6, 5});
  // Newest first: a run with the device and its effort, one without, and three more with.
  h.runs[0].nearMisses = 0;
  h.runs[0].medianPeakPercent = 91.6;
  h.runs[0].medianHoldSeconds = 0.46;
  h.runs[0].driftPercent = -3.6;
  h.runs[0].fatigueNotices = 1;
  h.runs[2].driftPercent = 0.2;
  h.runs[2].medianPeakPercent = 250;
  h.runs[4].medianPeakPercent = 60;
  const HistoryView v = BuildHistoryView(h, 10, 30, Utc);
  ASSERT_EQ(v.rows.size(), 5u);
  EXPECT_EQ(v.rows[0].nearMisses, "0") << "a device run without near misses has 0 of them";
  EXPECT_EQ(v.rows[0].medianPeak, "92");
  EXPECT_EQ(v.rows[0].hold, "0.5");
  EXPECT_EQ(v.rows[0].drift, "-4");
  EXPECT_EQ(v.rows[0].notices, "1");
  EXPECT_EQ(v.rows[2].drift, "0");
  for (const auto* cell : {&v.rows[1].nearMisses, &v.rows[1].medianPeak, &v.rows[1].hold, &v.rows[1].drift,
                           &v.rows[1].notices, &v.rows[1].squeezes, &v.rows[1].peak})
    EXPECT_EQ(*cell, kDash);

  // Three runs have a median peak; the largest, 250 %, sets a round top above 100.
  EXPECT_EQ(v.peakTop, 500);
  ASSERT_EQ(v.peakPoints.size(), 3u);
  EXPECT_NEAR(v.peakPoints[0].y, 0.05f + 0.9f * 60 / 500, 1e-6) << "oldest first";
  EXPECT_EQ(v.peakPoints[2].x, v.scorePoints.back().x);
  // The dates of the oldest, the middle and the newest run, below their points.
  ASSERT_EQ(v.dates.size(), 3u);
  EXPECT_EQ(v.dates[0].text, "31 Dec");
  EXPECT_EQ(v.dates[2].text, "01 Jan");
  EXPECT_EQ(v.dates[0].x, v.scorePoints.front().x);
  EXPECT_EQ(v.dates[1].x, v.scorePoints[2].x);
  EXPECT_EQ(BuildHistoryView(Kept({1}), 10, 30, Utc).dates.size(), 1u);
  EXPECT_EQ(BuildHistoryView(Kept({1, 2}), 10, 30, Utc).peakTop, 100) << "no peaks: the clenched level's 100 %";
}

TEST(HistoryView, ThePlotsTopIsARoundNumberAtOrAboveTheLargestValue) {
  const int cases[][2] = {{0, 5},     {5, 5},     {6, 10},     {11, 20},           {21, 50},
                          {99, 100},  {101, 200}, {5000, 5000}, {INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(game::PlotTop(c[0]), c[1]) << c[0];
}

}  // namespace
