#include "game/ui/instructions_menu.h"

#include "game/ui/menu.h"

namespace game {

void InstructionsMenu::Start() { menu_ = Require<Menu>(Where::Scene); }

void InstructionsMenu::GoBack() { menu_->SwitchMenu(MenuType::MainMenu); }

}  // namespace game
