#pragma once
// What the history page shows, made from the runs the history keeps: the table of the last
// runs (newest first), the plot of the score and the squeezes of the last runs (oldest on
// the left), the best score, or a message in place of them all.
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/analytics/play_history.h"

namespace game {

// Unix seconds to the calendar of the player's clock; false when the time cannot be shown.
using ToCalendar = bool (*)(std::time_t, std::tm&);
bool LocalCalendar(std::time_t t, std::tm& out);

struct HistoryRow {
  std::string when;  // "2026-12-30 05:12"
  std::string score;
  std::string stage;
  std::string seconds;
  std::string squeezes;  // "–" without a device
  std::string peak;      // percent of the clenched level, "–" without a device
  // The effort of the run, "–" without a device (or, for the peak and the hold, without a squeeze).
  std::string nearMisses;
  std::string medianPeak;  // percent of the calibrated span
  std::string hold;        // median seconds held, one decimal
  std::string drift;       // percent of the span the rest level moved, signed ("+4", "-2", "0")
  std::string notices;     // fatigue notices shown
};

// A date under the plot, at `x` (0..1 of its width).
struct PlotDate {
  float x = 0;
  std::string text;  // "30 Dec"
};

struct HistoryView {
  static constexpr const char* kNotKept = "No runs yet: this game keeps no history here";
  static constexpr const char* kEmpty = "No runs yet: finish a run and it shows here";

  std::string message;  // set when there is no table to show
  std::vector<HistoryRow> rows;
  std::string best;     // "Best score: 42 (of 12 runs)"
  // Points in 0..1 of the plot, oldest run first: x by run, y by value against plotTop.
  std::vector<engine::Vec2> scorePoints;
  std::vector<engine::Vec2> squeezePoints;  // only runs with a device
  int plotTop = 0;                          // the value at the plot's top edge
  int plotted = 0;                          // runs in the plot
  // The median peak of each run with squeezes, at the same x as its run, against peakTop
  // (percent of the span, at least 100); the dates of the first, middle and last run plotted.
  std::vector<engine::Vec2> peakPoints;
  int peakTop = 0;
  std::vector<PlotDate> dates;
};

// `tableRows` and `plotRuns` are bounded to what a page can hold (1..50, 2..100).
HistoryView BuildHistoryView(const HistoryExcerpt& history, int tableRows, int plotRuns,
                             ToCalendar calendar = LocalCalendar);

// The plot's top edge for a largest value: a round number at or above it (at least 5).
int PlotTop(int largest);

// Where a value lies between a plot's floor (0) and its top, kept off the plot's border.
float PlotY(double value, int top);

}  // namespace game
