#pragma once
#include <span>
#include <vector>

#include "engine/render/drawable.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Lines and polylines in an element's rectangle (a plot, a marker), drawn in screen
// space. Points are given in 0..1 of the rectangle ((0,0) bottom-left). Each line has
// a capacity fixed when it is added, so setting points and drawing allocate nothing.
class UiLines : public Drawable {
 public:
  int order = 0;
  void VisitSettings(SettingsVisitor& v) override { v("order", order); }

  // A new line of up to `capacity` points; returns its index.
  int AddLine(Color color, float thickness, int capacity);
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Replaces a line's points (those beyond its capacity are dropped).
  void SetPoints(int line, std::span<const Vec2> points);
  void Clear(int line);
  // Appends one point; false when the line is full.
  bool Push(int line, Vec2 point);
  void SetColor(int line, Color color);
  void SetVisible(int line, bool visible);
  std::span<const Vec2> Points(int line) const;

  void CollectQuads(std::vector<DrawQuad>& out) const override;

 private:
  struct Line {
    Color color;
    float thickness = 1;
    int capacity = 0;
    bool visible = true;
    std::vector<Vec2> points;          // reserved to capacity
    mutable std::vector<Vec2> pixels;  // reserved to capacity; filled while drawing
  };
  std::vector<Line> lines_;
};

}  // namespace engine
