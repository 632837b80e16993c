#pragma once
#include <algorithm>
#include <functional>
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

// Sets the global time scale to the larger of it and `value`; returns the new scale.
float RaiseTimeScale(engine::Engine& engine, float value);

// The stages of a run. The first entry is the starting point (the time scale of the
// tutorial); the end of the tutorial enters the second. Within a stage the time scale
// rises from the previous stage's towards this stage's, by the number eaten and by the
// real time spent in the stage, whichever is higher, and never falls.
//
// "Time scale: " is logged when a stage is entered and otherwise at most once every
// `timeScaleLogPeriod` real seconds while the scale changes: a line every frame would
// bury the rest of the log.
class GameProgress : public engine::Component {
 public:
  using StageEnteredEvent = engine::CallbackList<int>;

  std::vector<ProgressState> progressStates;
  int stageIndex = 0;
  float stageTime = 0;
  float timeScaleLogPeriod = 1.0f;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("progressStates", progressStates);
    v("timeScaleLogPeriod", timeScaleLogPeriod);
  }
  void Start() override;
  void Update() override;

  void OnTimesEaten(int timesEaten);

  // Called with the new `stageIndex` each time a stage is entered (1 at the tutorial's end).
  [[nodiscard]] StageEnteredEvent::Subscription SubscribeStageEntered(const engine::Component& owner,
                                                                      std::function<void(int)> d) {
    return stageEnteredDelegates_.Subscribe(owner.life(), std::move(d));
  }
  // The number of stages a run plays (the entries after the starting point).
  int StageCount() const { return std::max(0, static_cast<int>(progressStates.size()) - 1); }

 private:
  void EnterNextStage();
  void LogTimeScaleIfDue(bool stageEntered);

  StageEnteredEvent stageEnteredDelegates_;
  float loggedScale_ = -1;      // < 0: none logged yet
  double nextLogAt_ = 0;        // real time from which the next line may be written

  engine::Ref<GameState> gameState_;
  engine::Ref<ICreatureSpawner> spawner_;
  engine::CallbackList<int>::Subscription eatenSubscription_;
};

}  // namespace game
