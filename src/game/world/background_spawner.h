#pragma once
// The strip of scenery that drifts from right to left behind the play field: full at
// start, then every frame what passed `xDeath` is removed, everything moves left at a
// speed set by its height, and now and then a new object appears at `xSpawn`. An
// object's height also sets its size. Frozen while the game is paused or over; runs
// on the scaled frame time, so the game's time scale speeds it up.
//
// PrefabSpawner and TreeSpawner differ only in where each new object's template comes
// from, the name of the initial count and their defaults.
#include <vector>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/world/distributions.h"

namespace game {

class IPlayState;

class BackgroundSpawner : public engine::Component {
 public:
  MinMaxFloat yRange;       // heights at which objects appear; the reference for speed and scale
  MinMaxFloat xSpeed;       // world units a second: minimum at the yRange minimum, maximum at its maximum
  MinMaxFloat scaleRange;   // uniform scale, blended the same way
  MinMaxFloat spawnPeriod;  // seconds between two spawns, drawn anew after each
  float xSpawn = 0;
  float xDeath = 0;

  // Reports a missing template or play state once, here; the spawner then does nothing.
  void Start() override;
  void Update() override;

  float SpeedAt(float y) const;
  float ScaleAt(float y) const;
  // The live objects, in creation order.
  const std::vector<engine::Ref<engine::GameObject>>& spawned() const { return spawned_; }
  float spawnTimer() const { return spawnTimer_; }

 protected:
  BackgroundSpawner(MinMaxFloat y, MinMaxFloat speed, MinMaxFloat scale, MinMaxFloat period, float spawnAt,
                    float deathAt)
      : yRange(y), xSpeed(speed), scaleRange(scale), spawnPeriod(period), xSpawn(spawnAt), xDeath(deathAt) {}
  void VisitStripSettings(engine::SettingsVisitor& v);
  // Throws InvalidOperationError when a template is missing.
  virtual void CheckTemplates() const = 0;
  // The template of the next object; drawn after its height.
  virtual const engine::Template& NextTemplate() = 0;
  virtual int InitialCount() const = 0;

 private:
  void SpawnOne();
  void SpawnInitial();
  void RemovePassed();
  void MoveAll(float dt);

  std::vector<engine::Ref<engine::GameObject>> spawned_;
  float spawnTimer_ = 0;
  engine::Ref<IPlayState> gameState_;
};

}  // namespace game
