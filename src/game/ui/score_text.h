#pragma once
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"

namespace game {

class GameState;

// The score: the creatures eaten in the scored run, behind a fixed prefix. It is silent
// during the tutorial and shows itself (with 0) when the run starts. The text is written
// only when the number changes.
class ScoreText : public engine::Component {
 public:
  engine::Ref<engine::Text> textLabel;
  std::string textPrefix;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("textLabel", textLabel);
    v("textPrefix", textPrefix);
  }
  void Start() override;

  void SetScore(int eaten);

 private:
  engine::Ref<GameState> gameState_;
  engine::CallbackList<int>::Subscription subscription_;
};

}  // namespace game
