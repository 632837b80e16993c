#pragma once
// Hears the contacts of the player's trigger area and hands creatures to the rules.
#include "engine/engine.h"

namespace game {

class Player;

class CollisionManager : public engine::Component {
 public:
  void Start() override;
  void ContactBegan(engine::GameObject& other) override;

 private:
  engine::Ref<Player> player_;
};

}  // namespace game
