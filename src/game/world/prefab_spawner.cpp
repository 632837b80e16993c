/*
 * Checks and picks the templates of a weighted scenery list: CheckTemplates rejects an empty list
 * or an entry without a template, so NextTemplate can draw and dereference without testing.
 */
#include "game/world/prefab_spawner.h"

#include <span>

#include "game/world/weighted_choice.h"

namespace game {

void PrefabSpawner::CheckTemplates() const {
  const std::string who = "PrefabSpawner on " + gameObject().name() + ": ";
  if (prefabChoices.empty()) throw engine::InvalidOperationError(who + "prefabChoices is empty");
  for (std::size_t i = 0; i < prefabChoices.size(); ++i)
    if (!prefabChoices[i].option)
      throw engine::InvalidOperationError(who + "prefabChoices/" + std::to_string(i) + " has no template");
}

const engine::Template& PrefabSpawner::NextTemplate() {
  // The span form picks from a copy, so prefabChoices keeps its entries.
  const PrefabChoice& picked =
      WeightedChoice::Pick(SeededRandom::shared(), std::span<const PrefabChoice>(prefabChoices));
  return *picked.option;
}

}  // namespace game
