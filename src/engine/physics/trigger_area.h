#pragma once
// A 2D trigger area (box or circle) on an object. When two areas begin to overlap,
// every component of both objects hears ContactBegan with the other object.
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

enum class TriggerShape { Box = 0, Circle = 1 };
inline std::span<const char* const> EnumNames(TriggerShape) {
  static constexpr const char* names[] = {"Box", "Circle"};
  return names;
}

class TriggerArea : public Component {
 public:
  TriggerArea() { KeepIn(Touching); }
  TriggerShape shape = TriggerShape::Box;
  Vec2 size{1, 1};  // box: width and height in local units
  float radius = 0.5f;  // circle: radius in local units
  Vec2 offset{};  // centre relative to the object, in local units

  void VisitSettings(SettingsVisitor& v) override {
    v("shape", shape);
    v("size", size);
    v("radius", radius);
    v("offset", offset);
  }

  // The area in world units (scale applied; rotation is not: areas stay axis-aligned).
  Vec2 WorldCenter() const;
  Vec2 WorldHalfSize() const;
  float WorldRadius() const;
  bool Overlaps(const TriggerArea& other) const;

  // The areas this one touches since their contact began (kept by StepContacts).
  const std::vector<Ref<TriggerArea>>& touching() const { return touching_; }

 private:
  friend void StepContacts(Scene& scene);
  std::vector<Ref<TriggerArea>> touching_;
};

}  // namespace engine
