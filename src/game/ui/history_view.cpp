#include "game/ui/history_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace game {

namespace {

constexpr const char* kNone = "\xE2\x80\x93";  // an en dash: no value
constexpr float kPlotMargin = 0.03f;          // of the plot's width, left and right of the runs
constexpr float kPlotFloor = 0.05f;           // of its height, below 0 and above the top: marks stay off the border
constexpr std::size_t kLongestReason = 80;    // characters of a read error shown on the page

// A whole number shown as it is; kept values are the game's own, so no bound beyond int.
std::string Whole(long long v) { return std::to_string(v); }

// A measured value rounded to a whole number, or the dash when the file holds nonsense.
std::string Rounded(double v) {
  if (!std::isfinite(v) || v < 0 || v > 1e9) return kNone;
  return Whole(std::llround(v));
}

std::string When(std::int64_t ms, ToCalendar calendar) {
  // Floor division: a time before 1970 still falls in its own second.
  const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  std::tm tm{};
  char text[32];
  if (!calendar(static_cast<std::time_t>(seconds), tm)) return "?";
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return n > 0 ? std::string(text, n) : "?";
}

std::string Signed(double v) {
  if (!std::isfinite(v) || std::abs(v) > 1e9) return kNone;
  const long long n = std::llround(v);
  return (n > 0 ? "+" : "") + Whole(n);
}

std::string Tenths(double v) {
  if (!std::isfinite(v) || v < 0 || v > 1e9) return kNone;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string Day(std::int64_t ms, ToCalendar calendar) {
  const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  std::tm tm{};
  char text[32];
  if (!calendar(static_cast<std::time_t>(seconds), tm)) return "?";
  const std::size_t n = std::strftime(text, sizeof text, "%d %b", &tm);
  return n > 0 ? std::string(text, n) : "?";
}

}  // namespace

float PlotY(double value, int top) {
  const double share = top > 0 ? value / top : 0;
  return kPlotFloor + (1 - 2 * kPlotFloor) * static_cast<float>(std::clamp(std::isfinite(share) ? share : 0, 0.0, 1.0));
}

bool LocalCalendar(std::time_t t, std::tm& out) {
  // The game's one thread is the only caller, so the shared buffer is safe here.
  const std::tm* tm = std::localtime(&t);
  if (!tm) return false;
  out = *tm;
  return true;
}

int PlotTop(int largest) {
  for (long long power = 1; power <= 1'000'000'000LL; power *= 10)
    for (long long m : {1, 2, 5}) {
      const long long top = m * power;
      if (top >= 5 && top >= largest) return static_cast<int>(std::min<long long>(top, INT_MAX));
    }
  return INT_MAX;
}

HistoryView BuildHistoryView(const HistoryExcerpt& history, int tableRows, int plotRuns, ToCalendar calendar) {
  HistoryView view;
  if (!history.kept) {
    view.message = HistoryView::kNotKept;
    return view;
  }
  if (!history.error.empty()) {
    std::string reason = history.error.substr(0, kLongestReason);
    if (reason.size() < history.error.size()) reason += "...";
    view.message = "The history cannot be read (" + reason + ")";
    return view;
  }
  if (history.runs.empty()) {
    view.message = HistoryView::kEmpty;
    return view;
  }

  const std::size_t rows = std::min(history.runs.size(), static_cast<std::size_t>(std::clamp(tableRows, 1, 50)));
  view.rows.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const SessionRecord& s = history.runs[i];
    HistoryRow& r = view.rows.emplace_back();
    r.when = When(s.startedAtMs, calendar);
    r.score = Whole(s.score);
    r.stage = Whole(s.stageReached);
    r.seconds = Rounded(s.secondsPlayed);
    r.squeezes = s.squeezes ? Whole(*s.squeezes) : kNone;
    r.peak = s.peakPercent ? Rounded(*s.peakPercent) : kNone;
    r.nearMisses = s.nearMisses ? Whole(*s.nearMisses) : kNone;
    r.medianPeak = s.medianPeakPercent ? Rounded(*s.medianPeakPercent) : kNone;
    r.hold = s.medianHoldSeconds ? Tenths(*s.medianHoldSeconds) : kNone;
    r.drift = s.driftPercent ? Signed(*s.driftPercent) : kNone;
    r.notices = s.fatigueNotices ? Whole(*s.fatigueNotices) : kNone;
  }
  const int runs = std::max(history.finishedRuns, static_cast<int>(history.runs.size()));
  view.best = "Best score: " + Whole(std::max(history.bestScore, 0)) + " (" + Whole(runs) +
              (runs == 1 ? " run)" : " runs)");

  // The plot, oldest of the last runs on the left.
  const int n = static_cast<int>(std::min(history.runs.size(), static_cast<std::size_t>(std::clamp(plotRuns, 2, 100))));
  view.plotted = n;
  int largest = 0;
  double largestPeak = 100;
  for (int i = 0; i < n; ++i) {
    const SessionRecord& s = history.runs[static_cast<std::size_t>(i)];
    largest = std::max({largest, s.score, s.squeezes.value_or(0)});
    if (s.medianPeakPercent && std::isfinite(*s.medianPeakPercent) && *s.medianPeakPercent < 1e6)
      largestPeak = std::max(largestPeak, *s.medianPeakPercent);
  }
  view.plotTop = PlotTop(largest);
  view.peakTop = PlotTop(static_cast<int>(std::ceil(largestPeak)));
  view.scorePoints.reserve(static_cast<std::size_t>(n));
  view.squeezePoints.reserve(static_cast<std::size_t>(n));
  view.peakPoints.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const SessionRecord& s = history.runs[static_cast<std::size_t>(n - 1 - i)];
    const float x = n == 1 ? 0.5f : kPlotMargin + (1 - 2 * kPlotMargin) * static_cast<float>(i) / static_cast<float>(n - 1);
    view.scorePoints.push_back({x, PlotY(s.score, view.plotTop)});
    if (s.squeezes) view.squeezePoints.push_back({x, PlotY(*s.squeezes, view.plotTop)});
    if (s.medianPeakPercent) view.peakPoints.push_back({x, PlotY(*s.medianPeakPercent, view.peakTop)});
    if (i == 0 || i == n - 1 || (n > 2 && i == (n - 1) / 2)) view.dates.push_back({x, Day(s.startedAtMs, calendar)});
  }
  return view;
}

}  // namespace game
