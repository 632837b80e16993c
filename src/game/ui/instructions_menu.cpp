/*
 * Mirrors the main page's start button onto this page's play button, and leaves the page through
 * the scene's Menu.
 */
#include "game/ui/instructions_menu.h"

#include "game/ui/main_menu.h"
#include "game/ui/menu.h"

namespace game {

void InstructionsMenu::VisitSettings(engine::SettingsVisitor& v) { v("playButton", playButton); }

void InstructionsMenu::Start() {
  menu_ = Require<Menu>(Where::Scene);
  mainMenu_ = Find<MainMenu>(Where::Scene);
}

void InstructionsMenu::Update() {
  const engine::Button* start = mainMenu_ ? mainMenu_->startButton.Get() : nullptr;
  // Without a MainMenu or its start button, playButton keeps the state it had.
  if (engine::Button* play = playButton.Get(); play && start) play->interactable = start->interactable;
}

void InstructionsMenu::GoBack() { menu_->SwitchMenu(MenuType::MainMenu); }

void InstructionsMenu::Play() {
  // An unset playButton does not block the call; only a disabled one does.
  if (playButton && !playButton->interactable) return;
  // Hiding the menu leaves this page alone; it goes first.
  menu_->SwitchMenu(MenuType::MainMenu);
  menu_->HideMenu();
}

}  // namespace game
