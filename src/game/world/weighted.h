#pragma once
// Entries with a relative weight, for weighted random picks.
#include <utility>

#include "engine/settings/reflection.h"

namespace game {

class IWeighted {
 public:
  virtual ~IWeighted() = default;
  virtual float GetWeight() const = 0;
};

// Weights are relative, zero or more, and need not sum to 1.
class Weighted : public IWeighted {
 public:
  float weight = 0;

  Weighted() = default;
  explicit Weighted(float w) : weight(w) {}
  float GetWeight() const override { return weight; }

  void VisitSettings(engine::SettingsVisitor& v) { v("weight", weight); }
};

// A weighted choice of a T (in this game, a template that a spawner copies).
template <typename T>
class WeightedOption : public Weighted {
 public:
  T option{};

  WeightedOption() = default;
  WeightedOption(T opt, float w) : Weighted(w), option(std::move(opt)) {}

  void VisitSettings(engine::SettingsVisitor& v) {
    v("option", option);
    Weighted::VisitSettings(v);
  }
};

}  // namespace game
