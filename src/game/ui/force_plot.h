#pragma once
// The calibration page's live plot: the last seconds of the device's level (the mean of its
// two sensors, what the squeeze detector compares), the calibrated relaxed and clenched
// levels, the two thresholds and the rest level as the detector follows it, each line named
// by a label beside the plot, and a bar at each detected squeeze. The lines differ by style
// as well as by colour (solid levels, dashed thresholds, a dotted rest level), so they read
// without telling colours apart. Needs UiLines and a RectTransform on its object.
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/ui_lines.h"

namespace game {

// What the plot shows besides the samples, in raw sensor units.
struct PlotLevels {
  float relaxed = 0, clenched = 0;
  float squeezeThreshold = 0, releaseThreshold = 0;
  float rest = 0;  // the relaxed level as the detector follows it now
};

class ForcePlot : public engine::Component {
 public:
  float seconds = 5;            // shown span of real time
  float levelBottom = 0;        // raw units at the bottom and the top of the plot: the
  float levelTop = 65535;       // calibration's 0 % and 100 %, set by the page
  int capacity = 2048;          // samples kept
  int pointsPerLine = 400;      // drawn points of the level line
  int dashes = 24;              // segments of a dashed or dotted line
  float labelGap = 18;          // canvas units kept between two labels
  engine::Color levelNowColor{1, 1, 1, 1};
  engine::Color levelColor{0.35f, 0.7f, 1, 1};
  engine::Color thresholdColor{1, 0.62f, 0.2f, 1};
  engine::Color markColor{1, 0.9f, 0.3f, 1};
  // The labels beside the plot, each at the height of its line (children of other objects
  // are fine: each is moved by its RectTransform's offset.y, in the plot's canvas units).
  engine::Ref<engine::Text> relaxedLabel;
  engine::Ref<engine::Text> clenchedLabel;
  engine::Ref<engine::Text> squeezeLabel;
  engine::Ref<engine::Text> releaseLabel;
  engine::Ref<engine::Text> restLabel;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;

  // One sample at `time` (real seconds); `squeezeStarted` marks a detected squeeze.
  void AddSample(double time, float fsr1, float fsr2, bool squeezeStarted);
  void Clear();
  // Lays the lines and labels out for `now`.
  void Layout(double now, const PlotLevels& levels);
  int SampleCount() const { return count_; }
  int MarkCount() const;
  // Where a level lies, 0 (bottom) to 1 (top); levels beyond the range sit on its edge.
  float Y(float level) const;

 private:
  struct Sample {
    double time;
    float level;
    bool mark;
  };
  const Sample& At(int i) const { return ring_[static_cast<std::size_t>((head_ + i) % capacity_)]; }
  // A horizontal line at `y` of `dashes_` segments, each `fill` of its share of the width.
  void Dashed(int first, float y, float fill);
  void PlaceLabels(const PlotLevels& levels);

  static constexpr int kMarks = 16;
  engine::Ref<engine::UiLines> lines_;
  std::vector<Sample> ring_;
  std::vector<engine::Vec2> scratch_;
  int capacity_ = 0;
  int head_ = 0;
  int count_ = 0;
  int dashes_ = 0;
  int level_ = -1, relaxed_ = -1, clenched_ = -1, squeeze0_ = -1, release0_ = -1, rest0_ = -1, mark0_ = -1;
};

}  // namespace game
