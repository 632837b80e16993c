/*
 * Draws a scrolling graph of a sensor level with reference lines, labels and squeeze bars. Wake
 * sizes a ring of samples, Start makes a fixed set of lines and keeps their indices, and Layout
 * then only moves points and switches bars on or off. AddSample fills the ring and Layout reads it
 * oldest first, so samples must arrive in order of time. Positions are shares of the plot from 0
 * to 1 until PlaceLabels turns them into canvas units.
 */
#include "game/ui/force_plot.h"

#include <algorithm>
#include <array>

#include "engine/ui/rect_transform.h"

namespace game {

void ForcePlot::VisitSettings(engine::SettingsVisitor& v) {
  v("seconds", seconds);
  v("levelBottom", levelBottom);
  v("levelTop", levelTop);
  v("capacity", capacity);
  v("pointsPerLine", pointsPerLine);
  v("dashes", dashes);
  v("labelGap", labelGap);
  v("levelNowColor", levelNowColor);
  v("levelColor", levelColor);
  v("thresholdColor", thresholdColor);
  v("markColor", markColor);
  v("relaxedLabel", relaxedLabel);
  v("clenchedLabel", clenchedLabel);
  v("squeezeLabel", squeezeLabel);
  v("releaseLabel", releaseLabel);
  v("restLabel", restLabel);
}

// Sized when made, so samples can arrive before the page is first shown.
void ForcePlot::Wake() {
  // The ring works with this clamped copy, so a later change of the setting cannot put the modulo
  // in At out of step with the size of ring_.
  capacity_ = std::clamp(capacity, 16, 1 << 16);
  ring_.assign(static_cast<std::size_t>(capacity_), Sample{});
  pointsPerLine = std::clamp(pointsPerLine, 2, 4096);
  scratch_.reserve(static_cast<std::size_t>(pointsPerLine));
}

void ForcePlot::Start() {
  lines_ = Require<engine::UiLines>();
  engine::UiLines& l = *lines_;
  // Kept apart from the setting, because the blocks of lines made below stay this long.
  dashes_ = std::clamp(dashes, 2, 200);
  relaxed_ = l.AddLine(levelColor, 2, 2);
  clenched_ = l.AddLine(levelColor, 2, 2);
  // Makes one block of consecutive lines and returns the index of its first, so Dashed can reach
  // the others as first + i.
  auto dashed = [&](engine::Color color) {
    const int first = l.LineCount();
    for (int i = 0; i < dashes_; ++i) l.AddLine(color, 2, 2);
    return first;
  };
  squeeze0_ = dashed(thresholdColor);
  release0_ = dashed(thresholdColor);
  rest0_ = dashed(levelColor);
  mark0_ = l.LineCount();
  for (int i = 0; i < kMarks; ++i) l.AddLine(markColor, 3, 2);
  level_ = l.AddLine(levelNowColor, 3, pointsPerLine);
}

void ForcePlot::AddSample(double time, float fsr1, float fsr2, bool squeezeStarted) {
  // Zero until Wake has run: an earlier sample is dropped, as there is no slot for it and no
  // divisor for the modulo.
  if (capacity_ == 0) return;
  const Sample s{time, (fsr1 + fsr2) * 0.5f, squeezeStarted};
  if (count_ < capacity_) {
    ring_[static_cast<std::size_t>((head_ + count_) % capacity_)] = s;
    ++count_;
  } else {
    // A full ring overwrites its oldest sample and moves the head on: with 16 slots and the head
    // at 0, the 17th sample goes to slot 0 and slot 1 becomes the oldest.
    ring_[static_cast<std::size_t>(head_)] = s;
    head_ = (head_ + 1) % capacity_;
  }
}

void ForcePlot::Clear() {
  head_ = 0;
  count_ = 0;
}

// Counts over the whole ring, including samples older than the span on show.
int ForcePlot::MarkCount() const {
  int n = 0;
  for (int i = 0; i < count_; ++i) n += At(i).mark;
  return n;
}

// With a range of 20000 to 60000, a level of 30000 lies at 0.25. An empty or reversed range gives
// 0 instead of a division by zero.
float ForcePlot::Y(float level) const {
  const float span = levelTop - levelBottom;
  return span > 0 ? engine::Clamp01((level - levelBottom) / span) : 0.0f;
}

// With 24 dashes and a fill of 0.6, each dash is 0.025 of the width and the gap after it about
// 0.017.
void ForcePlot::Dashed(int first, float y, float fill) {
  engine::UiLines& l = *lines_;
  const float share = 1.0f / static_cast<float>(dashes_);
  for (int i = 0; i < dashes_; ++i) {
    const float x = static_cast<float>(i) * share;
    const engine::Vec2 pts[2] = {{x, y}, {x + share * fill, y}};
    l.SetPoints(first + i, pts);
  }
}

void ForcePlot::Layout(double now, const PlotLevels& levels) {
  engine::UiLines* l = lines_.Get();
  if (!l) return;
  const double from = now - seconds;
  // Stays at count_ when no sample is recent enough, which leaves the level line empty and hides
  // the bars.
  int first = count_;
  for (int i = 0; i < count_; ++i)
    if (At(i).time >= from) {
      first = i;
      break;
    }

  const engine::Vec2 relaxed[2] = {{0, Y(levels.relaxed)}, {1, Y(levels.relaxed)}};
  const engine::Vec2 clenched[2] = {{0, Y(levels.clenched)}, {1, Y(levels.clenched)}};
  l->SetPoints(relaxed_, relaxed);
  l->SetPoints(clenched_, clenched);
  Dashed(squeeze0_, Y(levels.squeezeThreshold), 0.6f);
  Dashed(release0_, Y(levels.releaseThreshold), 0.6f);
  Dashed(rest0_, Y(levels.rest), 0.2f);

  const int shown = count_ - first;
  // Rounded up, so the thinned samples fit the line: 900 shown at 400 points gives a step of 3 and
  // 300 points.
  const int step = std::max(1, (shown + pointsPerLine - 1) / pointsPerLine);
  auto x = [&](double t) { return static_cast<float>(std::clamp((t - from) / seconds, 0.0, 1.0)); };
  scratch_.clear();
  for (int i = first; i < count_ && static_cast<int>(scratch_.size()) < pointsPerLine; i += step)
    scratch_.push_back({x(At(i).time), Y(At(i).level)});
  l->SetPoints(level_, scratch_);

  int mark = 0;
  // Looks at every shown sample, not each step-th one, or thinning would lose bars.
  for (int i = first; i < count_ && mark < kMarks; ++i)
    if (At(i).mark) {
      const float mx = x(At(i).time);
      const engine::Vec2 pts[2] = {{mx, 0}, {mx, 1}};
      l->SetPoints(mark0_ + mark, pts);
      l->SetVisible(mark0_ + mark, true);
      ++mark;
    }
  for (; mark < kMarks; ++mark) l->SetVisible(mark0_ + mark, false);
  PlaceLabels(levels);
}

void ForcePlot::PlaceLabels(const PlotLevels& levels) {
  const auto* rt = GetComponent<engine::RectTransform>();
  const float height = rt ? rt->Rect().size.y : 0;
  struct Label {
    engine::Text* text;
    float at;  // canvas units above the plot's bottom
  };
  // The order here settles ties, since the sort is stable: of two equal heights, the one listed
  // first gets the lower label.
  std::array<Label, 5> labels{{{releaseLabel.Get(), Y(levels.releaseThreshold) * height},
                               {relaxedLabel.Get(), Y(levels.relaxed) * height},
                               {restLabel.Get(), Y(levels.rest) * height},
                               {squeezeLabel.Get(), Y(levels.squeezeThreshold) * height},
                               {clenchedLabel.Get(), Y(levels.clenched) * height}}};
  // Bottom to top, each at least a gap above the one below, so close lines keep readable names.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.at < b.at; });
  // Far below any label, so the lowest keeps its own height. With a gap of 18, heights of 100, 105
  // and 140 become 100, 118 and 140. A label that is not set takes up no room.
  float floor = -1e9f;
  for (Label& label : labels) {
    if (!label.text) continue;
    label.at = std::max(label.at, floor + labelGap);
    floor = label.at;
    if (auto* lrt = label.text->GetComponent<engine::RectTransform>()) lrt->offset.y = label.at;
  }
}

}  // namespace game
