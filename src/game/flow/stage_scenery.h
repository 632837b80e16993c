#pragma once
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/render/camera.h"

namespace game {

class GameProgress;

// What a player sees and hears change with the progress stage: the sky takes the
// stage's colour over `blendTime` real seconds, and the music the stage's loop (each
// later loop adds a layer to the one before). Entries are by stage index, 0 being the
// tutorial's; a stage beyond the lists keeps the last entry. A restart reloads the scene,
// so every run begins with the first entries again.
class StageScenery : public engine::Component {
 public:
  engine::Ref<engine::Camera> camera;
  std::vector<engine::Color> skyColors;
  float blendTime = 2.5f;
  engine::Ref<engine::AudioSource> music;
  std::vector<engine::Asset<engine::SoundClip>> musicClips;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("camera", camera);
    v("skyColors", skyColors);
    v("blendTime", blendTime);
    v("music", music);
    v("musicClips", musicClips);
  }
  void Start() override;
  void Update() override;

  // The sky the stage ends its blend on.
  engine::Color SkyFor(int stage) const;

 private:
  void OnStageEntered(int stage);
  void SwitchMusic(int stage);

  engine::CallbackList<int>::Subscription stageSubscription_;
  engine::Color from_, to_;
  float elapsed_ = -1;  // < 0: no blend under way
};

}  // namespace game
