/*
 * Makes the flow components known to the engine's registry under string names, and exposes five
 * operations of GameState as named actions. The names are plain strings that the compiler does not
 * check against the classes, so renaming a class or method leaves them unchanged.
 */
#include "engine/engine.h"
#include "game/flow/game_difficulty.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/flow/run_sounds.h"
#include "game/flow/stage_scenery.h"
#include "game/register_components.h"

namespace game {

void RegisterFlowComponents(engine::Registry& registry) {
  registry.Register<GameState>("GameState");
  registry.Register<GameProgress>("GameProgress");
  registry.Register<GameDifficulty>("GameDifficulty");
  registry.Register<RunSounds>("RunSounds");
  registry.Register<StageScenery>("StageScenery");
  // The action's string arguments are ignored. This is the same path as completing the tutorial,
  // with skipped passed as true.
  registry.RegisterAction<GameState>("GameState", "SkipTutorial",
                                     [](GameState& s, const std::vector<std::string>&) { s.SkipTutorial(); });
  registry.RegisterAction<GameState>("GameState", "GameOver",
                                     [](GameState& s, const std::vector<std::string>&) { s.GameOver(); });
  // Unlike the GameOver action, this ends the run only when no lives are left.
  registry.RegisterAction<GameState>("GameState", "LoseLife",
                                     [](GameState& s, const std::vector<std::string>&) { s.LoseLife(); });
  registry.RegisterAction<GameState>("GameState", "GainLife",
                                     [](GameState& s, const std::vector<std::string>&) { s.GainLife(); });
  registry.RegisterAction<GameState>("GameState", "Restart",
                                     [](GameState& s, const std::vector<std::string>&) { s.Restart(); });
}

}  // namespace game
