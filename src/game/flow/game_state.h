#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/world/i_play_state.h"

namespace game {

class IAnalyticsReporter;
class ICreatureSpawner;
class GameProgress;

// The callback of the five change events: the new value.
using CountChangedDelegate = std::function<void(int)>;
using CountChangedEvent = engine::CallbackList<int>;
using CountSubscription = CountChangedEvent::Subscription;

// A flag that every component reads as a plain bool and only the game state changes.
class RunFlag {
 public:
  operator bool() const { return value_; }

 private:
  friend class GameState;
  bool value_ = false;
};

// The state of a run: lives, the four counters with their change events, the flags
// every component reads (paused, gameOver, tutorialComplete, jumpEnabled), the walk
// settings of creatures and the build tag of analytics events.
//
// Only the game state raises its events. A component subscribes with itself as owner, so
// its callback is never called once it is destroyed, even by an event under way; the
// owner-less forms are for listeners that are not components (the runner's trace, tests).
class GameState : public engine::Component, public IPlayState {
 public:
  // Settings.
  std::string buildTag = "unknown_build";
  float npcWalkSpeed = 1.0f;
  engine::Vec2 npcSpawnPosition{13.0f, -3.0f};
  float npcXDespawn = -13.0f;
  engine::Ref<engine::GameObject> gameOverUi;
  std::vector<engine::Ref<engine::GameObject>> objectsToHide;
  int sendProgressIntervalMinimum = 50;
  int sendProgressInterval = 25;

  // Jumps from any input are taken only while this is on. It reads as a bool; it changes
  // through SetJumpEnabled (the tutorial's end, the eating animation), which traces it.
  RunFlag jumpEnabled;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Wake() override;
  void Start() override;

  // Events.
  [[nodiscard]] CountSubscription SubscribeTimesEaten(const engine::Component& owner, CountChangedDelegate d) {
    return timesEatenDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] CountSubscription SubscribeTimesJumped(const engine::Component& owner, CountChangedDelegate d) {
    return timesJumpedDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] CountSubscription SubscribeTimesDoubleJumped(const engine::Component& owner, CountChangedDelegate d) {
    return timesDoubleJumpedDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] CountSubscription SubscribeTimesFlew(const engine::Component& owner, CountChangedDelegate d) {
    return timesFlewDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] CountSubscription SubscribeLifeChanged(const engine::Component& owner, CountChangedDelegate d) {
    return lifeChangedDelegates_.Subscribe(owner.life(), std::move(d));
  }
  [[nodiscard]] CountSubscription SubscribeTimesEaten(CountChangedDelegate d) { return timesEatenDelegates_.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesJumped(CountChangedDelegate d) { return timesJumpedDelegates_.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesDoubleJumped(CountChangedDelegate d) { return timesDoubleJumpedDelegates_.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeTimesFlew(CountChangedDelegate d) { return timesFlewDelegates_.Subscribe(std::move(d)); }
  [[nodiscard]] CountSubscription SubscribeLifeChanged(CountChangedDelegate d) { return lifeChangedDelegates_.Subscribe(std::move(d)); }
  // A subscription leaves its own list, whichever of the five it belongs to.
  void UnsubscribeTimesEaten(CountSubscription& s) { s.Release(); }
  void UnsubscribeTimesJumped(CountSubscription& s) { s.Release(); }
  void UnsubscribeTimesDoubleJumped(CountSubscription& s) { s.Release(); }
  void UnsubscribeTimesFlew(CountSubscription& s) { s.Release(); }
  void UnsubscribeLifeChanged(CountSubscription& s) { s.Release(); }

  int numLives() const { return numLives_; }
  int timesEaten() const { return timesEaten_; }
  int timesJumped() const { return timesJumped_; }
  int timesDoubleJumped() const { return timesDoubleJumped_; }
  int timesFlew() const { return timesFlew_; }
  bool paused() const override { return paused_; }
  bool gameOver() const override { return gameOver_; }
  bool tutorialComplete() const { return tutorialComplete_; }
  int maxLives() const { return maxLives_; }


  void GainLife();
  void LoseLife();
  void IncrementTimesEaten();
  // The one sender of the analytics progress event: at the eaten interval, and for each stage
  // that progress enters.
  void ReportProgress();
  void IncrementTimesJumped();
  void IncrementTimesDoubleJumped();
  void IncrementTimesFlew();
  void Pause(bool paused);
  void SetJumpEnabled(bool enabled);
  void GameOver();
  void Restart();
  void CompleteTutorial(bool skipped);
  void SkipTutorial() { CompleteTutorial(true); }

 private:
  void Raise(CountChangedEvent& event, const char* name, int value);
  void SetFlag(bool& flag, const char* name, bool value);
  void HideObjects();
  void SetFirstTimeScale();

  CountChangedEvent timesEatenDelegates_;
  CountChangedEvent timesJumpedDelegates_;
  CountChangedEvent timesDoubleJumpedDelegates_;
  CountChangedEvent timesFlewDelegates_;
  CountChangedEvent lifeChangedDelegates_;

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
  engine::Ref<GameProgress> progress_;
  engine::Ref<IAnalyticsReporter> analytics_;
  engine::Ref<ICreatureSpawner> spawner_;
};

}  // namespace game
