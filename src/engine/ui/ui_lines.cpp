/*
 * Keeps a set of lines by index and turns the visible ones into screen-space quads for the
 * renderer. Points are stored as fractions of the rectangle and converted to pixels at each
 * CollectQuads, so lines follow the element when it moves or resizes. An unknown index, negative
 * ones included, throws std::out_of_range from at().
 */
#include "engine/ui/ui_lines.h"

#include <algorithm>

#include "engine/core/error.h"
#include "engine/scene/game_object.h"

namespace engine {

int UiLines::AddLine(Color color, float thickness, int capacity) {
  Line l;
  l.color = color;
  l.thickness = thickness;
  l.capacity = std::max(0, capacity);
  l.points.reserve(static_cast<std::size_t>(l.capacity));
  l.pixels.reserve(static_cast<std::size_t>(l.capacity));
  lines_.push_back(std::move(l));
  return static_cast<int>(lines_.size()) - 1;
}

// With capacity 3 and five points given, the first three are kept. The span must not view this
// line's own points, which are cleared before the copy.
void UiLines::SetPoints(int line, std::span<const Vec2> points) {
  Line& l = lines_.at(static_cast<std::size_t>(line));
  l.points.clear();
  const std::size_t n = std::min(points.size(), static_cast<std::size_t>(l.capacity));
  l.points.insert(l.points.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
}

void UiLines::Clear(int line) { lines_.at(static_cast<std::size_t>(line)).points.clear(); }

bool UiLines::Push(int line, Vec2 point) {
  Line& l = lines_.at(static_cast<std::size_t>(line));
  if (static_cast<int>(l.points.size()) >= l.capacity) return false;
  l.points.push_back(point);
  return true;
}

void UiLines::SetColor(int line, Color color) { lines_.at(static_cast<std::size_t>(line)).color = color; }
void UiLines::SetVisible(int line, bool visible) { lines_.at(static_cast<std::size_t>(line)).visible = visible; }

std::span<const Vec2> UiLines::Points(int line) const { return lines_.at(static_cast<std::size_t>(line)).points; }

void UiLines::CollectQuads(std::vector<DrawQuad>& out) const {
  const auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const UiRect r = rt->PixelRect();
  for (const Line& l : lines_) {
    if (!l.visible || l.points.size() < 2) continue;
    l.pixels.clear();
    for (const Vec2& p : l.points)
      l.pixels.push_back({r.min.x + Clamp01(p.x) * r.size.x, r.min.y + Clamp01(p.y) * r.size.y});
    DrawQuad q;
    q.screen = true;
    // The quad borrows the line's pixel buffer, so it is good only until the next CollectQuads
    // refills it or this component goes.
    q.points = l.pixels.data();
    q.pointCount = static_cast<int>(l.pixels.size());
    q.thickness = l.thickness * rt->Scale();
    q.color = l.color;
    q.order = rt->SortOrder() + order;
    out.push_back(std::move(q));
  }
}

}  // namespace engine
