#pragma once

namespace game {

// What the run tells analytics: the start of a scored run, progress, game over. The
// reporter lives in its own folder and reads the game state's counters, so the game
// state knows it only through this.
class IAnalyticsReporter {
 public:
  virtual ~IAnalyticsReporter() = default;
  virtual void GameStarted(bool skipped) = 0;
  // The run made progress (the game state sends it, at its eaten interval and for each stage
  // entered); the event on the wire keeps its name "GameProgress_".
  virtual void ReportProgress() = 0;
  virtual void GameOver() = 0;
};

}  // namespace game
