#include "game/creatures/npc_spawner.h"

#include "game/flow/game_state.h"
#include "game/world/weighted_choice.h"

#include <nlohmann/json.hpp>

namespace game {

void NpcSpawner::Start() {
  gameState_ = engine::MakeRef(scene().FindObjectOfType<GameState>());
  spawnTimer = 1.0f;
  if (!gameState_) throw engine::InvalidOperationError("NpcSpawner needs a GameState in the scene");
}

void NpcSpawner::Update() {
  if (!gameState_ || !gameState_->tutorialComplete() || gameState_->gameOver() || gameState_->paused()) return;
  spawnTimer -= time().deltaTime;
  if (spawnTimer <= 0) {
    spawnTimer = spawnPeriod.Sample();
    SpawnRandom();
  }
}

void NpcSpawner::SpawnRandom() {
  // The pick removes what it selects: it works on a copy, so npcOptions stays whole.
  std::vector<NpcOption> options = npcOptions;
  const NpcOption picked = WeightedChoice::Pick(SeededRandom::shared(), options);
  if (!picked.option) throw engine::InvalidOperationError("Creature option has no template");
  Spawn(*picked.option);
}

engine::GameObject& NpcSpawner::Spawn(const engine::Template& creature) {
  if (!gameState_) throw engine::InvalidOperationError("NpcSpawner needs a GameState in the scene");
  const engine::Vec2 at = gameState_->npcSpawnPosition;
  const float rotation = creature.data().value("rotation", 0.0f);
  engine::GameObject& made = scene().Instantiate(creature, {at.x, at.y, 0}, rotation, &gameObject());
  engine().Trace("spawn", {{"template", creature.Name()}, {"x", at.x}, {"y", at.y}});
  return made;
}

}  // namespace game
