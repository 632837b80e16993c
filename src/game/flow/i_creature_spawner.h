#pragma once
#include <vector>

#include "engine/scene/template.h"
#include "engine/settings/reflection.h"
#include "game/world/weighted.h"

namespace game {

// Creature templates to spawn, each with its weight.
using CreatureOptions = std::vector<WeightedOption<engine::Asset<engine::Template>>>;

// What the run does to the creatures: the end of the tutorial removes every creature
// spawned so far, and each progress stage brings its own mix. The spawner reads the game
// state, so the run knows it only through this.
class ICreatureSpawner {
 public:
  virtual ~ICreatureSpawner() = default;
  virtual void ClearCreatures() = 0;
  // The options that timed spawns pick from from now on, replaced as a whole.
  virtual void ReplaceCreatureOptions(const CreatureOptions& options) = 0;
};

}  // namespace game
