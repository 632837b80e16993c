#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"

namespace game {

class SendAnalytics;

// The callback of the five change events: the new value.
using CountChangedDelegate = std::function<void(int)>;
using CountChangedEvent = engine::CallbackList<int>;
using CountSubscription = CountChangedEvent::Subscription;

// The state of a run: lives, the four counters with their change events, the flags
// every component reads (paused, gameOver, tutorialComplete, jumpEnabled), the walk
// settings of creatures and the build tag of analytics events.
class GameState : public engine::Component {
 public:
  // Settings.
  std::string buildTag = "unknown_build";
  float npcWalkSpeed = 1.0f;
  engine::Vec2 npcSpawnPosition{13.0f, -3.0f};
  float npcXDespawn = -13.0f;
  bool jumpEnabled = false;
  engine::Ref<engine::GameObject> gameOverUi;
  std::vector<engine::Ref<engine::GameObject>> objectsToHide;
  int sendProgressIntervalMinimum = 50;
  int sendProgressInterval = 25;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;
  void AfterUpdate() override;

  // Events.
  [[nodiscard]] CountSubscription SubscribeTimesEaten(CountChangedDelegate d) { return timesEatenDelegates.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesJumped(CountChangedDelegate d) { return timesJumpedDelegates.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesDoubleJumped(CountChangedDelegate d) { return timesDoubleJumpedDelegates.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesFlew(CountChangedDelegate d) { return timesFlewDelegates.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeLifeChanged(CountChangedDelegate d) { return lifeChangedDelegates.Subscribe(std::move(d)); }
  void Unsubscribe(CountSubscription& s) { s.Release(); }

  int numLives() const { return numLives_; }
  int timesEaten() const { return timesEaten_; }
  int timesJumped() const { return timesJumped_; }
  int timesDoubleJumped() const { return timesDoubleJumped_; }
  int timesFlew() const { return timesFlew_; }
  bool paused() const { return paused_; }
  bool gameOver() const { return gameOver_; }
  bool tutorialComplete() const { return tutorialComplete_; }
  int maxLives() const { return maxLives_; }

  // Sets jumpEnabled and reports a change at once (AfterUpdate reports direct writes).
  void SetJumpEnabled(bool enabled);

  void GainLife();
  void LoseLife();
  void IncrementTimesEaten();
  void IncrementTimesJumped();
  void IncrementTimesDoubleJumped();
  void IncrementTimesFlew();
  void Pause(bool paused);
  void GameOver();
  void Restart();
  void CompleteTutorial(bool skipped);
  void SkipTutorial() { CompleteTutorial(true); }

  CountChangedEvent timesEatenDelegates;
  CountChangedEvent timesJumpedDelegates;
  CountChangedEvent timesDoubleJumpedDelegates;
  CountChangedEvent timesFlewDelegates;
  CountChangedEvent lifeChangedDelegates;

 private:
  void Raise(CountChangedEvent& event, const char* name, int value);
  void SetFlag(bool& flag, const char* name, bool value);
  void HideObjects();
  void SetFirstTimeScale();

  bool tutorialComplete_ = false;
  bool gameOver_ = false;
  int maxLives_ = 5;
  int numLives_ = 0;
  bool paused_ = false;
  int timesEaten_ = 0;
  int timesJumped_ = 0;
  int timesDoubleJumped_ = 0;
  int timesFlew_ = 0;
  bool allowLog_ = true;
  bool traceJumpEnabled_ = false;  // last traced value of jumpEnabled (a public field others write)
  engine::Ref<SendAnalytics> analytics_;
};

}  // namespace game
