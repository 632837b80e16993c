#pragma once
// Keeps each scored run as a session of the player's history: it begins when the
// tutorial ends (the times-eaten event with 0) and ends at game over, or with the scene.
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "game/analytics/play_history.h"
#include "game/device/quorvel/quorvel_data.h"

namespace game {

class GameState;
class GameProgress;
class QuorvelController;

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
  void OnSample();
  void WatchDevice();

  engine::Ref<GameState> gameState_;
  engine::Ref<GameProgress> progress_;
  PlayHistory* history_ = nullptr;
  engine::CallbackList<int>::Subscription eatenSubscription_;
  engine::CallbackList<const QuorvelData&>::Subscription sampleSubscription_;
  engine::CallbackList<float, float, double>::Subscription effortSubscription_;
  engine::CallbackList<>::Subscription nearMissSubscription_;

  bool open_ = false;
  std::int64_t sessionId_ = 0;
  SessionRecord session_;
  bool wasSqueezing_ = false;
  float peakLevel_ = 0;
  // The run's effort, from the detector's squeezes; sized at start, so a squeeze allocates nothing.
  static constexpr std::size_t kSqueezesKept = 4096;
  std::vector<float> peakShares_;
  std::vector<float> holds_;
  int nearMisses_ = 0;
  int fatigueNotices_ = 0;
  float farthestDrift_ = 0;  // raw units, signed
};

}  // namespace game
