#include "game/ui/lives_bar.h"

#include <algorithm>

#include "game/creatures/animation_component_controller.h"
#include "game/flow/game_state.h"

namespace game {

void LivesBar::VisitSettings(engine::SettingsVisitor& v) {
  v("lifeSpriteControllers", lifeSpriteControllers);
  v("deadCombination", deadCombination);
  v("extraLives", extraLives);
  v("lastChance", lastChance);
}

void LivesBar::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  CheckIcons();
  look_ = Find<AnimationComponentController>(Where::Scene);
  if (look_) {
    // The player may have shown its starting look before this start (or before the row
    // was shown at all): take the look it has now, then every later one.
    if (const CombinationType* now = look_->HandedOnLook()) currentCombination_ = *now;
    lookSubscription_ = look_->SubscribeLookChanged(*this, [this](const CombinationType& look) { SetCombination(look); });
  } else {
    // Not an error of the row's own: whatever took the look away is reported by its owner.
    engine::Log("LivesBar: no player look in the scene; the icons keep their first look");
  }
  ShowLives(gameState_->numLives());
  livesSubscription_ = gameState_->SubscribeLifeChanged(*this, [this](int lives) { ShowLives(lives); });
}

// Once, at start: an icon that cannot show a colour would otherwise fail in the middle of
// a lost life or the tutorial's end, whose other steps must still run.
void LivesBar::CheckIcons() {
  std::vector<ColorType> missing;
  int absent = 0;
  for (auto& icon : lifeSpriteControllers) {
    if (!icon) {
      ++absent;
      continue;
    }
    MissingBodies(icon->bodies, missing);
  }
  if (absent > 0)
    engine().ReportError(*this, "Start", "LivesBar: " + std::to_string(absent) + " of its " +
                                             std::to_string(lifeSpriteControllers.size()) + " icons are missing");
  if (missing.empty()) return;
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  std::string names;
  for (ColorType c : missing) names += (names.empty() ? "" : ", ") + NameOf(c);
  engine().ReportError(*this, "Start", "Cannot find body sprite for: " + names + " (life icons)");
}

bool LivesBar::LastChanceAt(int lives) const {
  return lives <= 0 && !lifeSpriteControllers.empty() && gameState_ && !gameState_->gameOver();
}

// Game over raises no lives event: the last chance ends here.
void LivesBar::Update() {
  if (lastChance_ && gameState_ && !LastChanceAt(gameState_->numLives())) ShowLives(gameState_->numLives());
}

void LivesBar::SetCombination(const CombinationType& look) {
  currentCombination_ = look;
  if (gameState_) ShowLives(gameState_->numLives());
}

void LivesBar::ShowLives(int lives) {
  const int icons = static_cast<int>(lifeSpriteControllers.size());
  // More lives than icons fill the row; the rest are counted beside it.
  const int shown = std::clamp(lives, 0, icons);
  lastChance_ = LastChanceAt(lives);
  const int inLook = lastChance_ ? 1 : shown;
  for (int i = 0; i < icons; ++i)
    if (LifeSpriteController* icon = lifeSpriteControllers[static_cast<std::size_t>(i)].Get()) {
      icon->SetCombination(i < inLook ? currentCombination_ : deadCombination);
      icon->SetPulsing(lastChance_ && i == 0);
    }
  if (engine::GameObject* label = lastChance.Get())
    if (label->ActiveSelf() != lastChance_) label->SetActive(lastChance_);
  int popped = 0;
  for (int i = shown; i < shown_ && i < icons; ++i)
    if (LifeSpriteController* icon = lifeSpriteControllers[static_cast<std::size_t>(i)].Get()) {
      icon->Pop();
      ++popped;
    }
  shown_ = shown;

  const int extra = std::max(0, lives - icons);
  if (engine::Text* text = extraLives.Get()) {
    if (extra != extraShown_ || text->text.empty() != (extra == 0)) text->text = extra > 0 ? "+" + std::to_string(extra) : "";
    if (text->gameObject().ActiveSelf() != (extra > 0)) text->gameObject().SetActive(extra > 0);
  }
  extraShown_ = extra;
  if (engine().Tracing()) TraceRow(lives, popped);
}

void LivesBar::TraceRow(int lives, int popped) {
  std::string icons;
  for (auto& icon : lifeSpriteControllers) {
    if (!icons.empty()) icons += ", ";
    if (!icon) {
      icons += "missing";
      continue;
    }
    icons += Describe(icon->shownLook());
    if (!icon->faceShown()) icons += " faceless";
  }
  engine().Trace("lives", {{"name", gameObject().name()},
                           {"lives", lives},
                           {"shown", shown_},
                           {"extra", extraShown_},
                           {"popped", popped},
                           {"lastChance", lastChance_},
                           {"icons", icons}});
}

}  // namespace game
