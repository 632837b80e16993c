#include "game/ui/menu.h"

#include "engine/audio/audio_listener.h"
#include "engine/settings/settings_store.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/flow/game_state.h"

namespace game {

namespace {
// After game over the start button plays again.
constexpr const char* kPlayAgain = "Play again";
}  // namespace

Menu::CarryOver& Menu::carryOver() {
  if (!engine().GetService<CarryOver>()) engine().SetService(std::make_shared<CarryOver>());
  return *engine().GetService<CarryOver>();
}

void Menu::VisitSettings(engine::SettingsVisitor& v) {
  v("mainMenu", mainMenu);
  v("instructionsMenu", instructionsMenu);
  v("quorvelMenu", quorvelMenu);
  v("historyMenu", historyMenu);
  v("thingsToReset", thingsToReset);
  v("hiddenUnderPages", hiddenUnderPages);
  v("pauseButton", pauseButton);
  v("startButtonText", startButtonText);
  v("showOnStart", showOnStart);
  v("firstLaunch", firstLaunch);
  v("launchedKey", launchedKey);
}

void Menu::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  if (engine::Ref<QuorvelAdapter> connection = Find<QuorvelAdapter>(Where::Scene))
    linkLostSubscription_ = connection->SubscribeLinkLost(*this, [this] { LinkLost(); });
  engine::SettingsStore& store = engine().settingsStore();
  if (!store.HasKey(launchedKey)) {
    firstLaunch = true;
    store.SetInt(launchedKey, 1);
    store.Save();
  } else {
    firstLaunch = false;
  }
}

void Menu::Update() {
  if (showOnStart) {
    showOnStart = false;
    if (carryOver().playAgain) {
      carryOver().playAgain = false;
      if (startButtonText) startButtonText->text = "Resume";
    } else {
      ShowMenu(true);
      return;
    }
  }
  const bool over = gameState_->gameOver();
  // Whichever way the game is restarted from here, the next scene plays on at once.
  carryOver().playAgain = over;
  if (startButtonText && over && startButtonText->text != kPlayAgain) startButtonText->text = kPlayAgain;
  if (engine::GameObject* b = pauseButton.Get()) {
    const bool wanted = !over && !MenuShown();
    if (b->ActiveSelf() != wanted) b->SetActive(wanted);
  }
  // Escape in play brings the main page up; with a page up the interface has already
  // taken the key for that page's way back.
  if (input().KeyDown(engine::Key::Escape) && !MenuShown()) ShowMenu(false);
}

void Menu::ApplicationPaused(bool paused) {
  if (paused) ShowMenu(false);
}

void Menu::LinkLost() {
  // Play stops under the main page, which says what happened (also on a first launch, whose
  // instructions stay a button away); a page already up stays as it is, and after game over
  // the game-over screen stays.
  if (gameState_->gameOver() || MenuShown()) return;
  ShowMenu(false);
  SwitchMenu(MenuType::MainMenu);
}

bool Menu::MenuShown() const {
  auto shown = [](const engine::Ref<engine::GameObject>& page) { return page && page->ActiveInHierarchy(); };
  return shown(mainMenu) || shown(instructionsMenu) || shown(quorvelMenu) || shown(historyMenu);
}

void Menu::ShowPage(engine::Ref<engine::GameObject>& page, bool shown, const char* name) {
  if (!page || page->ActiveSelf() == shown) return;
  page->SetActive(shown);
  engine().Trace("page", {{"name", name}, {"shown", shown}});
}

void Menu::SwitchMenu(MenuType type) {
  if (type != MenuType::MainMenu && type != MenuType::InstructionsMenu && type != MenuType::QuorvelMenu &&
      type != MenuType::HistoryMenu)
    throw engine::InvalidOperationError("Invalid menu type: " + std::to_string(static_cast<int>(type)));
  ShowPage(mainMenu, type == MenuType::MainMenu, "MainMenu");
  ShowPage(instructionsMenu, type == MenuType::InstructionsMenu, "InstructionsMenu");
  ShowPage(quorvelMenu, type == MenuType::QuorvelMenu, "QuorvelMenu");
  ShowPage(historyMenu, type == MenuType::HistoryMenu, "HistoryMenu");
}

void Menu::HideUnderPages() {
  for (engine::Ref<engine::GameObject>& r : hiddenUnderPages)
    if (engine::GameObject* o = r.Get(); o && o->ActiveSelf()) {
      o->SetActive(false);
      hidden_.push_back(r);
    }
}

void Menu::ShowAfterPages() {
  for (engine::Ref<engine::GameObject>& r : hidden_)
    if (engine::GameObject* o = r.Get()) o->SetActive(true);
  hidden_.clear();
}

void Menu::ShowMenu(bool force) {
  const bool alreadyUp = MenuShown();
  if (!force && alreadyUp) return;
  gameState_->Pause(true);
  if (!alreadyUp) HideUnderPages();
  if (engine::GameObject* b = pauseButton.Get(); b && b->ActiveSelf()) b->SetActive(false);
  // With a page already up the things are hidden already: saving again would record
  // them as hidden and leave them so for good.
  if (!alreadyUp) {
    savedActiveStates_.assign(thingsToReset.size(), false);
    for (std::size_t i = 0; i < thingsToReset.size(); ++i) {
      engine::GameObject* o = thingsToReset[i].Get();
      if (!o) continue;
      savedActiveStates_[i] = o->ActiveInHierarchy();
      o->SetActive(false);
    }
  }
  if (firstLaunch) {
    firstLaunch = false;
    SwitchMenu(MenuType::InstructionsMenu);
  } else {
    SwitchMenu(MenuType::MainMenu);
  }
}

void Menu::HideMenu() {
  // A finished game is not resumed: the start button plays again, as Tab does.
  const bool over = gameState_->gameOver();
  if (!over) gameState_->Pause(false);
  ShowPage(mainMenu, false, "MainMenu");
  ShowPage(quorvelMenu, false, "QuorvelMenu");
  ShowPage(historyMenu, false, "HistoryMenu");
  // Only what the last ShowMenu saved; before any ShowMenu there is nothing to restore.
  const std::size_t n = std::min(savedActiveStates_.size(), thingsToReset.size());
  for (std::size_t i = 0; i < n; ++i)
    if (engine::GameObject* o = thingsToReset[i].Get()) o->SetActive(savedActiveStates_[i]);
  ShowAfterPages();
  if (startButtonText) startButtonText->text = "Resume";
  if (over) {
    carryOver().playAgain = true;
    gameState_->Restart();
  }
}

void Menu::QuitGame() {
  if (auto* listener = scene().FindObjectOfType<engine::AudioListener>()) listener->enabled = false;
  engine().Quit();
}

}  // namespace game
