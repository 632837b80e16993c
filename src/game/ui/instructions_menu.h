#pragma once
// The instructions page: its way back to the main page, and its way into the game (the
// first launch opens here), usable exactly when the main page's start button is.
#include "engine/engine.h"
#include "engine/ui/selectable.h"

namespace game {

class MainMenu;
class Menu;

class InstructionsMenu : public engine::Component {
 public:
  engine::Ref<engine::Button> playButton;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;
  void GoBack();
  // Starts or resumes the game, as the main page's start button does.
  void Play();

 private:
  engine::Ref<Menu> menu_;
  engine::Ref<MainMenu> mainMenu_;
};

}  // namespace game
