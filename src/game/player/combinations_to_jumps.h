#pragma once
// The table from an eaten creature's look to the player's next jump settings.
#include <vector>

#include "engine/engine.h"
#include "game/creatures/combination_type.h"
#include "game/player/jump_settings.h"

namespace game {

// One row: a look pattern (only ears and wings count) and the settings it gives.
struct CombinationJumpSetting {
  CombinationType combination;
  JumpSettings jumpSettings;

  void VisitSettings(engine::SettingsVisitor& v) {
    v("combination", combination);
    v("jumpSettings", jumpSettings);
  }
};

class CombinationsToJumps : public engine::Component {
 public:
  std::vector<CombinationJumpSetting> combinationJumpSettings;
  JumpSettings defaultJumpSettings;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("combinationJumpSettings", combinationJumpSettings);
    v("defaultJumpSettings", defaultJumpSettings);
  }

  // A copy of the default with every matching row merged in, first to last, so later
  // rows override the fields they set. The result belongs to the caller.
  JumpSettingsRef GetJumpSettings(const CombinationType& combination) const;
};

}  // namespace game
