#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/world/weighted.h"

namespace game {

// One progress stage: ends after `endNumEaten` creatures; its time scale ramps over
// `maxTime` real seconds to `endTimeScale`; `creatures` spawn during it.
struct ProgressState {
  int endNumEaten = 0;
  float maxTime = 0;
  float endTimeScale = 1;
  std::vector<WeightedOption<engine::Asset<engine::Template>>> creatures;

  void VisitSettings(engine::SettingsVisitor& v) {
    v("endNumEaten", endNumEaten);
    v("maxTime", maxTime);
    v("endTimeScale", endTimeScale);
    v("creatures", creatures);
  }
};

// The stage table. So far the game uses its first entry: the time scale of the
// tutorial and of the start of play. The stage ramps build on this table.
class GameProgress : public engine::Component {
 public:
  std::vector<ProgressState> progressStates;
  int stageIndex = 0;
  float stageTime = 0;

  void VisitSettings(engine::SettingsVisitor& v) override { v("progressStates", progressStates); }
};

}  // namespace game
