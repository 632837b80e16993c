#pragma once

namespace game {

// What the run tells analytics: the start of a scored run, progress, game over. The
// reporter lives in its own folder and reads the game state's counters, so the game
// state knows it only through this.
class IAnalyticsReporter {
 public:
  virtual ~IAnalyticsReporter() = default;
  virtual void GameStarted(bool skipped) = 0;
  virtual void GameProgress() = 0;
  virtual void GameOver() = 0;
};

}  // namespace game
