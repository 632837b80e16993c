/*
 * Adds a weighted template list to the shared strip behaviour, which gets its template check, next
 * template and initial count through the overrides here.
 */
#pragma once
// Background scenery from a weighted list of templates (hills, clouds).
#include <vector>

#include "game/world/background_spawner.h"
#include "game/world/weighted.h"

namespace game {

using PrefabChoice = WeightedOption<engine::Asset<engine::Template>>;

class PrefabSpawner : public BackgroundSpawner {
 public:
  int numInitialPrefabs = 20;
  std::vector<PrefabChoice> prefabChoices;

  // The lowest objects, at -2.5, are the fastest (-0.5) and full size; the highest, at 4.0, move
  // at -0.25 with scale 0.6.
  PrefabSpawner() : BackgroundSpawner({-2.5f, 4.0f}, {-0.5f, -0.25f}, {1.0f, 0.6f}, {2.0f, 4.0f}, 15.0f, -15.0f) {}
  void VisitSettings(engine::SettingsVisitor& v) override {
    VisitStripSettings(v);
    v("numInitialPrefabs", numInitialPrefabs);
    v("prefabChoices", prefabChoices);
  }

 protected:
  void CheckTemplates() const override;
  const engine::Template& NextTemplate() override;
  int InitialCount() const override { return numInitialPrefabs; }
};

}  // namespace game
