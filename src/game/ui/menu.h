#pragma once
// The menu: its pages over the game (main, instructions, calibration, history), the pause
// while one is shown, and the objects hidden meanwhile. The first frame brings it up (the
// instructions page on the very first launch), so does the application going to the
// background, Escape in play, and the device's link lost in play.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"

namespace game {

class GameState;
class QuorvelAdapter;

enum class MenuType : std::int32_t { MainMenu = 0, InstructionsMenu = 1, QuorvelMenu = 2, HistoryMenu = 3 };
inline std::span<const char* const> EnumNames(MenuType) {
  static constexpr const char* names[] = {"MainMenu", "InstructionsMenu", "QuorvelMenu", "HistoryMenu"};
  return names;
}

class Menu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> mainMenu;
  engine::Ref<engine::GameObject> instructionsMenu;
  engine::Ref<engine::GameObject> quorvelMenu;
  engine::Ref<engine::GameObject> historyMenu;
  std::vector<engine::Ref<engine::GameObject>> thingsToReset;
  // The game screen's display (lives, score): hidden while a page is up, so no panel cuts
  // it; shown again afterwards if it was shown, and left to its owners meanwhile.
  std::vector<engine::Ref<engine::GameObject>> hiddenUnderPages;
  // The play screen's pause button (touch has no Escape): shown while play runs.
  engine::Ref<engine::GameObject> pauseButton;
  engine::Ref<engine::Text> startButtonText;
  bool showOnStart = true;
  bool firstLaunch = false;
  std::string launchedKey = "launched";

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;
  void ApplicationPaused(bool paused) override;

  void SwitchMenu(MenuType type);
  void ShowMenu(bool force);
  void HideMenu();
  void QuitGame();
  void SwitchToMainMenu() { SwitchMenu(MenuType::MainMenu); }
  void SwitchToInstructionsMenu() { SwitchMenu(MenuType::InstructionsMenu); }
  void SwitchToQuorvelMenu() { SwitchMenu(MenuType::QuorvelMenu); }
  void SwitchToHistoryMenu() { SwitchMenu(MenuType::HistoryMenu); }

  // Any of the pages is shown.
  bool MenuShown() const;
  const std::vector<bool>& savedActiveStates() const { return savedActiveStates_; }

 private:
  void ShowPage(engine::Ref<engine::GameObject>& page, bool shown, const char* name);
  void HideUnderPages();
  void ShowAfterPages();

  void LinkLost();

  engine::Ref<GameState> gameState_;
  engine::CallbackList<>::Subscription linkLostSubscription_;
  std::vector<bool> savedActiveStates_;
  std::vector<engine::Ref<engine::GameObject>> hidden_;  // of hiddenUnderPages, what a page hid
  // A scene reloaded after game over ("Play again" or Tab alike) goes straight into the
  // new run, the menu down and its start button a "Resume". Kept by the engine, which
  // outlives the scene.
  struct CarryOver {
    bool playAgain = false;
  };
  CarryOver& carryOver();
};

}  // namespace game
