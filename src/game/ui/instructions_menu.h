#pragma once
// The instructions page: its way back to the main page.
#include "engine/engine.h"

namespace game {

class Menu;

class InstructionsMenu : public engine::Component {
 public:
  void Start() override;
  void GoBack();

 private:
  engine::Ref<Menu> menu_;
};

}  // namespace game
