#pragma once

namespace game {

// What the run does to the creatures: the end of the tutorial removes every creature
// spawned so far. The spawner reads the game state, so the run knows it only through this.
class ICreatureSpawner {
 public:
  virtual ~ICreatureSpawner() = default;
  virtual void ClearCreatures() = 0;
};

}  // namespace game
