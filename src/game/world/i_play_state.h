#pragma once

namespace game {

// Whether play stands still: the world's moving parts freeze while the run is paused or
// over. The game state says so; it builds on the world's random tools, so the world reads
// it through this rather than through the game state itself.
class IPlayState {
 public:
  virtual ~IPlayState() = default;
  virtual bool paused() const = 0;
  virtual bool gameOver() const = 0;
};

}  // namespace game
