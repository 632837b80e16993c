#pragma once
#include <functional>

#include "engine/core/callback_list.h"

namespace engine {
class Component;
}

namespace game {

// A source of squeezes the player jumps on. The squeeze detector implements it; the jump
// controller finds it in the scene and subscribes, so the player needs no knowledge of the
// detector or of the device under it.
class ISqueezeInput {
 public:
  using SqueezeStartedList = engine::CallbackList<>;
  virtual ~ISqueezeInput() = default;
  // Called once per squeeze, inside the sample that starts it; tied to the owner's life.
  [[nodiscard]] virtual SqueezeStartedList::Subscription SubscribeSqueezeStarted(const engine::Component& owner,
                                                                                 std::function<void()> handler) = 0;
};

}  // namespace game
