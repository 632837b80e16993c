#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/world/weighted.h"

namespace game {

class GameState;
class ICreatureSpawner;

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

// Logs the prefix and the time scale in its shortest round-trip decimal form ("1.25",
// not "1.250000"), without allocating: progress logs a line every frame of play.
void LogTimeScale(const char* prefix, float value);

// Sets the global time scale to the larger of it and `value`, and logs "Time scale: " with
// the new scale.
void RaiseTimeScale(engine::Engine& engine, float value);

// The stages of a run. The first entry is the starting point (the time scale of the
// tutorial); the end of the tutorial enters the second. Within a stage the time scale
// rises from the previous stage's towards this stage's, by the number eaten and by the
// real time spent in the stage, whichever is higher, and never falls.
class GameProgress : public engine::Component {
 public:
  std::vector<ProgressState> progressStates;
  int stageIndex = 0;
  float stageTime = 0;

  void VisitSettings(engine::SettingsVisitor& v) override { v("progressStates", progressStates); }
  void Start() override;
  void Update() override;

  void OnTimesEaten(int timesEaten);

 private:
  void EnterNextStage();

  engine::Ref<GameState> gameState_;
  engine::Ref<ICreatureSpawner> spawner_;
  engine::CallbackList<int>::Subscription eatenSubscription_;
};

}  // namespace game
