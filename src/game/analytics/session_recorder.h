#pragma once
// Keeps each scored run as a session of the player's history: it begins when the
// tutorial ends (the times-eaten event with 0) and ends at game over, or with the scene.
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "game/analytics/play_history.h"
#include "game/squeeze/quorvel_controller.h"

namespace game {

class GameState;
class GameProgress;

class SessionRecorder : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void Destroyed() override;

  bool Recording() const { return open_; }
  // A "rest your hand" notice was shown in this run.
  void FatigueNoticeShown() { ++fatigueNotices_; }
  const SessionRecord& current() const { return session_; }

 private:
  void Begin();
  void End();
  void Snapshot();
  // A run with the device streaming keeps a count of squeezes, 0 included; one without keeps none.
  void NoteDevice();

  engine::Ref<GameState> gameState_;
  engine::Ref<GameProgress> progress_;
  PlayHistory* history_ = nullptr;
  engine::CallbackList<int>::Subscription eatenSubscription_;
  engine::Ref<QuorvelController> detector_;
  ISqueezeInput::SqueezeStartedList::Subscription squeezeStartedSubscription_;
  QuorvelController::SqueezeEndedList::Subscription squeezeEndedSubscription_;
  QuorvelController::EffortList::Subscription effortSubscription_;
  QuorvelController::HandList::Subscription nearMissSubscription_;

  bool open_ = false;
  std::int64_t sessionId_ = 0;
  SessionRecord session_;
  float peakLevel_ = 0;  // the highest squeeze of the run, raw sensor units
  // The run's effort; sized when a run begins, so a squeeze allocates nothing.
  static constexpr std::size_t kSqueezesKept = 4096;
  std::vector<float> peakShares_;
  std::vector<float> holds_;
  int nearMisses_ = 0;
  int fatigueNotices_ = 0;
  float farthestDrift_ = 0;  // raw units, signed
  float lastClenched_ = 0, lastSpan_ = 0;
};

}  // namespace game
