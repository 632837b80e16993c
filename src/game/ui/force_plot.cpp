#include "game/ui/force_plot.h"

#include <algorithm>

namespace game {

void ForcePlot::VisitSettings(engine::SettingsVisitor& v) {
  v("seconds", seconds);
  v("levelTop", levelTop);
  v("capacity", capacity);
  v("pointsPerLine", pointsPerLine);
  v("fsr1Color", fsr1Color);
  v("fsr2Color", fsr2Color);
  v("meanColor", meanColor);
  v("levelColor", levelColor);
  v("thresholdColor", thresholdColor);
  v("markColor", markColor);
}

// Sized when made, so samples can arrive before the page is first shown.
void ForcePlot::Wake() {
  capacity_ = std::clamp(capacity, 16, 1 << 16);
  ring_.assign(static_cast<std::size_t>(capacity_), Sample{});
  pointsPerLine = std::clamp(pointsPerLine, 2, 4096);
  scratch_.reserve(static_cast<std::size_t>(pointsPerLine));
}

void ForcePlot::Start() {
  lines_ = Require<engine::UiLines>();
  engine::UiLines& l = *lines_;
  relaxed_ = l.AddLine(levelColor, 1, 2);
  clenched_ = l.AddLine(levelColor, 1, 2);
  release_ = l.AddLine(thresholdColor, 1, 2);
  squeeze_ = l.AddLine(thresholdColor, 1, 2);
  mark0_ = l.LineCount();
  for (int i = 0; i < kMarks; ++i) l.AddLine(markColor, 2, 2);
  fsr1_ = l.AddLine(fsr1Color, 1, pointsPerLine);
  fsr2_ = l.AddLine(fsr2Color, 1, pointsPerLine);
  mean_ = l.AddLine(meanColor, 2, pointsPerLine);
}

void ForcePlot::AddSample(double time, float fsr1, float fsr2, bool squeezeStarted) {
  if (capacity_ == 0) return;
  const Sample s{time, fsr1, fsr2, squeezeStarted};
  if (count_ < capacity_) {
    ring_[static_cast<std::size_t>((head_ + count_) % capacity_)] = s;
    ++count_;
  } else {
    ring_[static_cast<std::size_t>(head_)] = s;
    head_ = (head_ + 1) % capacity_;
  }
}

void ForcePlot::Clear() {
  head_ = 0;
  count_ = 0;
}

int ForcePlot::MarkCount() const {
  int n = 0;
  for (int i = 0; i < count_; ++i) n += At(i).mark;
  return n;
}

float ForcePlot::Y(float level) const { return engine::Clamp01(level / levelTop); }

void ForcePlot::Layout(double now, float relaxed, float clenched, float squeezeThreshold, float releaseThreshold) {
  engine::UiLines* l = lines_.Get();
  if (!l) return;
  const double from = now - seconds;
  int first = count_;
  for (int i = 0; i < count_; ++i)
    if (At(i).time >= from) {
      first = i;
      break;
    }
  for (int i = first; i < count_; ++i) levelTop = std::max(levelTop, std::max(At(i).fsr1, At(i).fsr2) * 1.1f);

  auto horizontal = [&](int line, float level) {
    const engine::Vec2 pts[2] = {{0, Y(level)}, {1, Y(level)}};
    l->SetPoints(line, pts);
  };
  horizontal(relaxed_, relaxed);
  horizontal(clenched_, clenched);
  horizontal(release_, releaseThreshold);
  horizontal(squeeze_, squeezeThreshold);

  const int shown = count_ - first;
  const int step = std::max(1, (shown + pointsPerLine - 1) / pointsPerLine);
  auto x = [&](double t) { return static_cast<float>(std::clamp((t - from) / seconds, 0.0, 1.0)); };
  for (int which = 0; which < 3; ++which) {
    scratch_.clear();
    for (int i = first; i < count_ && static_cast<int>(scratch_.size()) < pointsPerLine; i += step) {
      const Sample& s = At(i);
      const float level = which == 0 ? s.fsr1 : which == 1 ? s.fsr2 : (s.fsr1 + s.fsr2) * 0.5f;
      scratch_.push_back({x(s.time), Y(level)});
    }
    l->SetPoints(which == 0 ? fsr1_ : which == 1 ? fsr2_ : mean_, scratch_);
  }
  int mark = 0;
  for (int i = first; i < count_ && mark < kMarks; ++i)
    if (At(i).mark) {
      const float mx = x(At(i).time);
      const engine::Vec2 pts[2] = {{mx, 0}, {mx, 1}};
      l->SetPoints(mark0_ + mark, pts);
      l->SetVisible(mark0_ + mark, true);
      ++mark;
    }
  for (; mark < kMarks; ++mark) l->SetVisible(mark0_ + mark, false);
}

}  // namespace game
