/*
 * Keeps the places where creatures enter and leave just outside the camera's view by writing both
 * into the scene's GameState, where NpcSpawner reads the spawn position. They are set at start and
 * again when the frame size changes.
 */
#include "game/creatures/spawn_beyond_view.h"

#include <cstdio>

#include "engine/render/camera.h"
#include "game/flow/game_state.h"

namespace game {

void SpawnBeyondView::Start() { PlaceAtEdges(); }

void SpawnBeyondView::Update() {
  const engine::Platform& p = engine().platform();
  if (p.FrameWidth() != width_ || p.FrameHeight() != height_) PlaceAtEdges();
}

void SpawnBeyondView::PlaceAtEdges() {
  GameState& state = *Require<GameState>(Where::Scene);
  const engine::Ref<engine::Camera> camera = Find<engine::Camera>(Where::Scene);
  const int width = engine().platform().FrameWidth(), height = engine().platform().FrameHeight();
  // Stored before the early return, so a missing camera or an empty frame is logged once per size
  // and not on every update.
  width_ = width;
  height_ = height;
  if (!camera || width <= 0 || height <= 0) {
    engine::Log("No camera view: creatures enter and leave at the scene's npcSpawnPosition and npcXDespawn");
    return;
  }
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float left = camera->ViewportToWorld({0, 0.5f}, aspect).x;
  const float right = camera->ViewportToWorld({1, 0.5f}, aspect).x;
  // With a view from -8 to 8, creatureLeft 1 and creatureRight 1.5, creatures enter at 9 and leave
  // at -9.5. Only x is written, so the spawn height stays as it was.
  state.npcSpawnPosition.x = right + creatureLeft;
  state.npcXDespawn = left - creatureRight;
  char line[160];
  std::snprintf(line, sizeof line, "Creatures enter at x = %.2f and leave at x = %.2f (the view spans %.2f to %.2f)",
                state.npcSpawnPosition.x, state.npcXDespawn, left, right);
  engine::Log(line);
}

}  // namespace game
