/*
 * Steps a run through its table of stages and pushes the time scale up as it goes. The eaten count
 * reported by GameState drives OnTimesEaten, which may enter the next stage, while Update counts
 * the real time spent in it. Both write the scale through RaiseTimeScale, so neither can lower
 * what the other has set. stageIndex stays 0 until the tutorial is complete, and the entry before
 * it may be read only once it is at least 1.
 */
#include "game/flow/game_progress.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "engine/core/text.h"
#include "game/flow/game_state.h"
#include "game/flow/i_creature_spawner.h"
#include "game/world/game_util.h"

namespace game {

void LogTimeScale(const char* prefix, float value) {
  // The prefix is copied with no length check, so it must be well short of 64 characters to leave
  // room for the digits.
  char line[64];
  const std::size_t n = std::strlen(prefix);
  std::memcpy(line, prefix, n);
  const std::size_t digits = engine::FormatShortest(value, line + n, sizeof line - n);
  engine::Log(std::string_view(line, n + digits));
}

float RaiseTimeScale(engine::Engine& engine, float value) {
  engine.SetTimeScale(std::max(engine.TimeScale(), value));
  return engine.TimeScale();
}

void GameProgress::LogTimeScaleIfDue(bool stageEntered) {
  const float scale = engine().TimeScale();
  if (scale == loggedScale_ && !stageEntered) return;
  const double now = time().realTime;
  if (!stageEntered && now < nextLogAt_) return;
  LogTimeScale("Time scale: ", scale);
  // With a period of 1, a line due at 10.0 and written at 10.02 sets the next to 11.0; one written
  // at 12.5 sets it to 13.5.
  loggedScale_ = scale;
  // On the beat of the period while the scale keeps changing, so the lines do not drift
  // later by a frame each.
  nextLogAt_ = now - nextLogAt_ < timeScaleLogPeriod ? nextLogAt_ + timeScaleLogPeriod : now + timeScaleLogPeriod;
}

void GameProgress::Start() {
  // A table the stage logic cannot run on would read before its first entry when the
  // tutorial ends: refuse it here, once, and leave the time scale alone.
  if (progressStates.size() < 2)
    throw engine::InvalidOperationError("GameProgress needs at least two progress states, found " +
                                        std::to_string(progressStates.size()));
  if (progressStates[0].endNumEaten > 0)
    throw engine::InvalidOperationError(
        "GameProgress: the first progress state is the starting point and must end at 0 eaten, not " +
        std::to_string(progressStates[0].endNumEaten));
  // Begins at 1, since EnterNextStage raises the index before it reads an entry and so never hands
  // over the first entry's creatures.
  for (std::size_t i = 1; i < progressStates.size(); ++i) {
    bool any = false;
    for (const auto& c : progressStates[i].creatures) any = any || static_cast<bool>(c.option);
    if (!any)
      engine::Log("GameProgress: progress state " + std::to_string(i) +
                  " has no creatures to spawn; the creatures of the stage before it go on");
  }

  gameState_ = Require<GameState>(Where::Scene);
  spawner_ = Find<ICreatureSpawner>(Where::Scene);
  eatenSubscription_ = gameState_->SubscribeTimesEaten([this](int n) { OnTimesEaten(n); });
  stageIndex = 0;
  stageTime = 0;
  // If the tutorial is already complete this enters stage 1 at once, as the first entry ends at 0
  // or less; otherwise it returns without effect.
  OnTimesEaten(0);
}

void GameProgress::EnterNextStage() {
  // The caller must have checked that a further entry exists. Listeners are called last, when the
  // index and the creatures are already those of the new stage.
  ++stageIndex;
  if (GameState* state = gameState_.Get()) state->ReportProgress();
  stageTime = 0;
  const ProgressState& stage = progressStates[static_cast<std::size_t>(stageIndex)];
  std::string names;
  bool any = false;
  for (const auto& c : stage.creatures) {
    any = any || static_cast<bool>(c.option);
    if (!names.empty()) names += ',';
    names += c.option.path;
  }
  if (spawner_ && any) spawner_->ReplaceCreatureOptions(stage.creatures);
  engine().Trace("stage", {{"index", stageIndex}, {"creatures", names}, {"kept", !any}});
  stageEnteredDelegates_.Invoke(stageIndex);
}

void GameProgress::OnTimesEaten(int timesEaten) {
  const GameState* state = gameState_.Get();
  if (!state || !state->tutorialComplete() || state->gameOver()) return;
  // In the last stage the count no longer matters and only Update moves the scale: with three
  // entries, calls return here once stageIndex is 2.
  if (stageIndex >= static_cast<int>(progressStates.size()) - 1) return;
  const bool entered = timesEaten >= progressStates[static_cast<std::size_t>(stageIndex)].endNumEaten;
  if (entered) EnterNextStage();

  // At least one stage has been entered by now: at stageIndex 0 any count from 0 up meets the
  // first entry's limit, so the index here cannot be -1.
  const ProgressState& prev = progressStates[static_cast<std::size_t>(stageIndex - 1)];
  const ProgressState& cur = progressStates[static_cast<std::size_t>(stageIndex)];
  const float w = GameUtil::BlendWeight(static_cast<float>(prev.endNumEaten), static_cast<float>(cur.endNumEaten),
                                        static_cast<float>(timesEaten));
  RaiseTimeScale(engine(), GameUtil::Blend(prev.endTimeScale, cur.endTimeScale, w));
  LogTimeScaleIfDue(entered);
}

void GameProgress::Update() {
  const GameState* state = gameState_.Get();
  if (!state || !state->tutorialComplete()) return;
  // A change held back by the log's period is written once the period is over, also in a pause.
  if (stageIndex >= 1) LogTimeScaleIfDue(false);
  if (state->gameOver() || state->paused()) return;
  if (stageIndex < 1) return;  // the tutorial's end has not reached this component yet
  const ProgressState& prev = progressStates[static_cast<std::size_t>(stageIndex - 1)];
  const ProgressState& cur = progressStates[static_cast<std::size_t>(stageIndex)];
  stageTime = std::min(stageTime + time().unscaledDeltaTime, cur.maxTime);
  float w;
  if (stageTime <= 0)
    w = 1;
  else if (stageTime >= cur.maxTime)
    w = 0;
  else
    w = (cur.maxTime - stageTime) / cur.maxTime;
  RaiseTimeScale(engine(), GameUtil::Blend(prev.endTimeScale, cur.endTimeScale, w));
  LogTimeScaleIfDue(false);
}

}  // namespace game
