#pragma once
#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace game {

class GameState;
class JumpController;

// A set of finger ids as a reserved vector: a handful of fingers, no allocation per insert.
class FingerSet {
 public:
  void Reserve(std::size_t n) { ids_.reserve(n); }
  void Clear() { ids_.clear(); }
  bool Contains(int id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  void Insert(int id) {
    if (!Contains(id)) ids_.push_back(id);
  }
  std::size_t Size() const { return ids_.size(); }
  friend void swap(FingerSet& a, FingerSet& b) noexcept { a.ids_.swap(b.ids_); }

 private:
  std::vector<int> ids_;
};

// The fallback control: Space or a newly put finger jumps (when the scene allows
// keyboard and screen); Tab ends the tutorial, or restarts after game over.
class InputController : public engine::Component {
 public:
  void VisitSettings(engine::SettingsVisitor& v) override {
    v("disableKeyboardAndScreen", disableKeyboardAndScreen_);
  }
  void Start() override;
  void Update() override;

  // True when a finger id not seen by the last scan is down. Public for tests.
  bool HasNewTouch();

 private:
  engine::Ref<GameState> gameState_;
  engine::Ref<JumpController> jumpController_;
  // Two sets swapped after every scan, so the per-frame step allocates nothing
  // once they have grown to the number of fingers in use.
  FingerSet previousTouches_;
  FingerSet currentTouches_;
  bool disableKeyboardAndScreen_ = true;
};

}  // namespace game
