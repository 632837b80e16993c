#pragma once
// A decoration of the level (flower, grass tuft, mushroom): picks its look once, from
// the level builder's random source, through the integer "DoodadType" of its animation
// state machine.
#include <memory>

#include "engine/engine.h"
#include "game/world/distributions.h"
#include "game/world/i_play_state.h"

namespace engine {
class Animator;
}

namespace game {

class LevelDoodad : public engine::Component {
 public:
  MinMaxInt doodadType;  // the range of variants, both ends inclusive

  void VisitSettings(engine::SettingsVisitor& v) override { v("doodadType", doodadType); }
  void Start() override;
  // Holds the animation still while play is paused, as the rest of the field stands.
  void Update() override;

  // The builder gives each decoration its source right after creating it.
  void SetSeededRandom(std::shared_ptr<SeededRandom> random) { random_ = std::move(random); }
  // The variant chosen at start; -1 before.
  int chosenType() const { return chosen_; }

 private:
  std::shared_ptr<SeededRandom> random_;
  int chosen_ = -1;
  engine::Ref<engine::Animator> machine_;
  engine::Ref<IPlayState> playState_;
  float speed_ = 1;  // the machine's own speed, while held
  bool held_ = false;
};

}  // namespace game
