/*
 * Feeds the scenery strip from a single template, so choosing the next object costs no random
 * draw.
 */
#pragma once
#include "game/world/background_spawner.h"

namespace game {

// Background trees from one template.
class TreeSpawner : public BackgroundSpawner {
 public:
  int numInitialTrees = 15;
  engine::Asset<engine::Template> treePrefab;

  // The height range runs from 2.0 down to -2.0, which sampling allows: a draw of 0.25 gives 1.0.
  TreeSpawner() : BackgroundSpawner({2.0f, -2.0f}, {-1.0f, -3.0f}, {0.8f, 1.0f}, {1.0f, 3.0f}, 10.0f, -10.0f) {}
  void VisitSettings(engine::SettingsVisitor& v) override {
    VisitStripSettings(v);
    v("numInitialTrees", numInitialTrees);
    v("treePrefab", treePrefab);
  }

 protected:
  void CheckTemplates() const override;
  const engine::Template& NextTemplate() override { return *treePrefab; }
  int InitialCount() const override { return numInitialTrees; }
};

}  // namespace game
