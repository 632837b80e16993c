#pragma once
// The calibration page's live plot: the last seconds of the device's two force sensors
// and their mean, the relaxed and clenched levels and the two thresholds as lines, and a
// mark at each detected squeeze. Needs UiLines and a RectTransform on its object.
#include <vector>

#include "engine/engine.h"
#include "engine/ui/ui_lines.h"

namespace game {

class ForcePlot : public engine::Component {
 public:
  float seconds = 5;           // shown span of real time
  float levelTop = 50000;      // raw units at the top of the plot (grows with the data)
  int capacity = 2048;         // samples kept
  int pointsPerLine = 400;     // drawn points per sensor line
  engine::Color fsr1Color{0.95f, 0.55f, 0.2f, 1};
  engine::Color fsr2Color{0.3f, 0.7f, 0.95f, 1};
  engine::Color meanColor{1, 1, 1, 1};
  engine::Color levelColor{0.55f, 0.9f, 0.55f, 1};
  engine::Color thresholdColor{0.95f, 0.35f, 0.45f, 1};
  engine::Color markColor{1, 0.9f, 0.3f, 1};

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;

  // One sample at `time` (real seconds); `squeezeStarted` marks a detected squeeze.
  void AddSample(double time, float fsr1, float fsr2, bool squeezeStarted);
  void Clear();
  // Lays the lines out for `now`, with the levels and thresholds in raw units.
  void Layout(double now, float relaxed, float clenched, float squeezeThreshold, float releaseThreshold);
  int SampleCount() const { return count_; }
  int MarkCount() const;

 private:
  struct Sample {
    double time;
    float fsr1, fsr2;
    bool mark;
  };
  const Sample& At(int i) const { return ring_[static_cast<std::size_t>((head_ + i) % capacity_)]; }
  float Y(float level) const;

  static constexpr int kMarks = 16;
  engine::Ref<engine::UiLines> lines_;
  std::vector<Sample> ring_;
  std::vector<engine::Vec2> scratch_;
  int capacity_ = 0;
  int head_ = 0;
  int count_ = 0;
  int fsr1_ = -1, fsr2_ = -1, mean_ = -1, relaxed_ = -1, clenched_ = -1, squeeze_ = -1, release_ = -1, mark0_ = -1;
};

}  // namespace game
