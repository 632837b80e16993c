#pragma once
// Makes creatures at the spawn point at random intervals once the tutorial is over,
// each from a template chosen by weight. Every creature is a child of the spawner.
#include <vector>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/flow/i_creature_spawner.h"
#include "game/world/distributions.h"
#include "game/world/weighted.h"

namespace game {

class GameState;

using NpcOption = CreatureOptions::value_type;

class NpcSpawner : public engine::Component, public ICreatureSpawner {
 public:
  CreatureOptions npcOptions;  // progress stages replace it as a whole
  MinMaxFloat spawnPeriod{5.0f, 5.0f};  // seconds of game time between timed spawns

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("npcOptions", npcOptions);
    v("spawnPeriod", spawnPeriod);
  }
  void Start() override;
  void Update() override;

  // Makes one creature from the template at the spawn point, as a child of the spawner.
  engine::GameObject& Spawn(const engine::Template& creature);
  // Destroys every creature spawned so far (all children of the spawner).
  void ClearCreatures() override;
  void ReplaceCreatureOptions(const CreatureOptions& options) override { npcOptions = options; }

  // Seconds of game time left until the next timed spawn.
  float spawnTimer() const { return spawnTimer_; }

 private:
  void SpawnRandom();
  engine::Ref<GameState> gameState_;
  float spawnTimer_ = 1.0f;
  std::vector<const NpcOption*> pickList_;
};

}  // namespace game
