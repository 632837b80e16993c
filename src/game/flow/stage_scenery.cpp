/*
 * Follows the progress stage with sky colour and music. Start subscribes to stage changes and sets
 * the first sky at once; each later stage stores the two ends of a blend, which Update carries out
 * frame by frame, and switches the music straight away. elapsed_ links the two: 0 or more means a
 * blend is running, and -1 stops it.
 */
#include "game/flow/stage_scenery.h"

#include <algorithm>

#include "game/flow/game_progress.h"

namespace game {

namespace {

// Clamps the index into the list: with three entries, 5 gives the last one and -1 the first. Null
// means the list is empty.
template <typename T>
const T* AtOrLast(const std::vector<T>& list, int index) {
  if (list.empty()) return nullptr;
  return &list[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1))];
}

}  // namespace

void StageScenery::Start() {
  auto progress = Require<GameProgress>(Where::Scene);
  stageSubscription_ = progress->SubscribeStageEntered(*this, [this](int stage) { OnStageEntered(stage); });
  if (engine::Camera* c = camera.Get(); c && !skyColors.empty()) c->backgroundColor = SkyFor(progress->stageIndex);
}

engine::Color StageScenery::SkyFor(int stage) const {
  const engine::Color* c = AtOrLast(skyColors, stage);
  return c ? *c : engine::Color{};
}

void StageScenery::OnStageEntered(int stage) {
  if (engine::Camera* c = camera.Get(); c && !skyColors.empty()) {
    // Blending starts from the colour on screen, so a stage entered in the middle of a blend
    // causes no jump.
    from_ = c->backgroundColor;
    to_ = SkyFor(stage);
    elapsed_ = 0;
    // Finishing here also keeps Update from dividing by a blendTime of zero.
    if (blendTime <= 0) {
      c->backgroundColor = to_;
      elapsed_ = -1;
    }
  }
  SwitchMusic(stage);
}

void StageScenery::SwitchMusic(int stage) {
  engine::AudioSource* source = music.Get();
  const engine::Asset<engine::SoundClip>* clip = AtOrLast(musicClips, stage);
  if (!source || !clip || !*clip || clip->path == source->clip.path) return;
  // Both states are read before Stop, which would lose them.
  const bool playing = source->IsPlaying(), paused = source->IsPaused();
  source->Stop();
  source->clip = *clip;
  // A loop that was sounding goes on in the new one; one that was silent starts as it would have.
  if (playing || paused) source->Play();
  if (paused) source->Pause();
}

void StageScenery::Update() {
  if (elapsed_ < 0) return;
  engine::Camera* c = camera.Get();
  if (!c) {
    elapsed_ = -1;
    return;
  }
  // Real time: the light changes at the same pace whatever the game's speed.
  elapsed_ += time().unscaledDeltaTime;
  const float u = std::min(elapsed_ / blendTime, 1.0f);
  auto mix = [u](float a, float b) { return a + (b - a) * u; };
  c->backgroundColor = {mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b), 1};
  if (u >= 1) elapsed_ = -1;
}

}  // namespace game
