#include "game/world/level_doodad.h"

#include "engine/animation/animator.h"

namespace game {

void LevelDoodad::Start() {
  // Checked before drawing, so a decoration that cannot show a variant costs the
  // builder's sequence nothing.
  auto machine = Require<engine::Animator>(Where::Children);
  if (!random_)
    throw engine::InvalidOperationError("LevelDoodad on " + gameObject().name() +
                                        " has no random source: decorations are made by a LevelTilemapCreator");
  chosen_ = doodadType.Sample(*random_);
  machine->SetInteger("DoodadType", chosen_);
  machine_ = machine;
  playState_ = Find<IPlayState>(Where::Scene);
}

void LevelDoodad::Update() {
  if (!machine_ || !playState_) return;
  const bool paused = playState_->paused();
  if (paused == held_) return;
  held_ = paused;
  if (paused) {
    speed_ = machine_->speed;
    machine_->speed = 0;
  } else {
    machine_->speed = speed_;
  }
}

}  // namespace game
