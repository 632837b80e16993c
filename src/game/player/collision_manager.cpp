#include "game/player/collision_manager.h"

#include "game/creatures/npc.h"
#include "game/player/player.h"

namespace game {

void CollisionManager::Start() { player_ = Require<Player>(); }

void CollisionManager::ContactBegan(engine::GameObject& other) {
  Npc* npc = other.GetComponent<Npc>();
  if (!npc) return;
  // A creature already eaten stands still while its poof plays; touching it again
  // must neither count it twice nor hurt.
  if (!npc->alive()) return;
  if (npc->IsEdible())
    player_->EatNpc(*npc);
  else
    player_->CannotEatNpc(*npc);
}

}  // namespace game
