#pragma once
#include "engine/engine.h"

namespace game {

class GameState;

// A plain ramp of the time scale over real time after the tutorial, set outright each
// frame until the ramp is over. An alternative to the stages of GameProgress: a scene
// that holds both has two writers of the time scale.
class GameDifficulty : public engine::Component {
 public:
  float startTimeRatio = 1.0f;
  float endTimeRatio = 3.0f;
  float timeTillEndRatio = 90.0f;
  float timeRemaining = 0;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("startTimeRatio", startTimeRatio);
    v("endTimeRatio", endTimeRatio);
    v("timeTillEndRatio", timeTillEndRatio);
  }
  void Start() override;
  void Update() override;

 private:
  engine::Ref<GameState> gameState_;
};

}  // namespace game
