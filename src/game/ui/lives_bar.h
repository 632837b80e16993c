#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "game/creatures/combination_type.h"
#include "game/ui/life_sprite_controller.h"

namespace game {

class GameState;
class AnimationComponentController;

// The row of life icons: remaining lives, from the first icon on, in the player's look;
// lost lives grey and faceless. It follows the game state's lives and the look that the
// player's animation hands on; an icon that goes from alive to lost pops.
//
// More lives than icons fill the row, and `extraLives` (if the scene has one) says how
// many more there are ("+2"). A display that starts late (hidden at first) takes the
// look the player has by then.
//
// With no life left the next hit ends the run: that last chance keeps the first icon in
// the player's look, pulsing, and shows `lastChance` (a "Last chance!" label) until the
// game is over, when the whole row is grey.
class LivesBar : public engine::Component {
 public:
  std::vector<engine::Ref<LifeSpriteController>> lifeSpriteControllers;
  CombinationType deadCombination{EarType::None, WingType::None, ColorType::Grey};
  engine::Ref<engine::Text> extraLives;
  engine::Ref<engine::GameObject> lastChance;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Makes the look the look of the remaining lives and redraws the row.
  void SetCombination(const CombinationType& look);

  const CombinationType& currentCombination() const { return currentCombination_; }
  // Icons that show a remaining life.
  int shownLives() const { return shown_; }
  // No life left and the game not over: the next hit ends the run.
  bool lastChanceShown() const { return lastChance_; }

 private:
  void ShowLives(int lives);
  void CheckIcons();
  void TraceRow(int lives, int popped);

  CombinationType currentCombination_{EarType::None, WingType::None, ColorType::Pink};
  engine::Ref<GameState> gameState_;
  engine::Ref<AnimationComponentController> look_;
  engine::CallbackList<int>::Subscription livesSubscription_;
  engine::CallbackList<const CombinationType&>::Subscription lookSubscription_;
  bool LastChanceAt(int lives) const;

  int shown_ = -1;  // < 0: nothing drawn yet
  int extraShown_ = 0;
  bool lastChance_ = false;
};

}  // namespace game
