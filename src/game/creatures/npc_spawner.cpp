#include "game/creatures/npc_spawner.h"

#include "game/flow/game_state.h"
#include "game/world/weighted_choice.h"

#include <nlohmann/json.hpp>

namespace game {

void NpcSpawner::Start() {
  spawnTimer_ = 1.0f;
  gameState_ = Require<GameState>(Where::Scene);
}

void NpcSpawner::Update() {
  if (!gameState_->tutorialComplete() || gameState_->gameOver() || gameState_->paused()) return;
  spawnTimer_ -= time().deltaTime;
  if (spawnTimer_ <= 0) {
    spawnTimer_ = spawnPeriod.Sample();
    SpawnRandom();
  }
}

void NpcSpawner::SpawnRandom() {
  // The pick removes what it selects: it works on a list of pointers to the options (the same
  // draws as on a copy of them), kept from spawn to spawn, so npcOptions stays whole and
  // nothing is copied.
  pickList_.clear();
  for (const NpcOption& o : npcOptions) pickList_.push_back(&o);
  const NpcOption* picked = WeightedChoice::Pick(SeededRandom::shared(), pickList_);
  if (!picked->option) throw engine::InvalidOperationError("Creature option has no template");
  Spawn(*picked->option);
}

engine::GameObject& NpcSpawner::Spawn(const engine::Template& creature) {
  // Spawn may be called by scene elements before this spawner has started.
  if (!gameState_) gameState_ = Require<GameState>(Where::Scene);
  const engine::Vec2 at = gameState_->npcSpawnPosition;
  const float rotation = creature.data().value("rotation", 0.0f);
  engine::GameObject& made = scene().Instantiate(creature, {at.x, at.y, 0}, rotation, &gameObject());
  // The template's name is read only for a trace: a spawn makes no text of its own.
  if (engine().Tracing()) engine().Trace("spawn", {{"template", creature.Name()}, {"x", at.x}, {"y", at.y}});
  return made;
}

void NpcSpawner::ClearCreatures() {
  // Copy: destroying marks children, and the list must not change under the loop.
  const std::vector<engine::GameObject*> creatures = gameObject().children();
  for (auto* child : creatures) scene().Destroy(*child);
}

}  // namespace game
