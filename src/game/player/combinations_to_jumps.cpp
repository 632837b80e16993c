/*
 * Builds a fresh settings object for each call, so merging rows leaves defaultJumpSettings
 * untouched; a look that matches no row gets the plain default.
 */
#include "game/player/combinations_to_jumps.h"

#include "game/player/jump_controller.h"

namespace game {

JumpSettingsRef CombinationsToJumps::GetJumpSettings(const CombinationType& combination) const {
  JumpSettingsRef result = defaultJumpSettings.Copy();
  for (const CombinationJumpSetting& row : combinationJumpSettings)
    if (MatchCombinationTypes(combination, row.combination, true))
      JumpController::MergeJumpSettings(*result, row.jumpSettings);
  return result;
}

}  // namespace game
