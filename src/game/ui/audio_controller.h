#pragma once
// Switches one sound source on and off and sets its volume for the menu's settings, and
// pauses it while the application is in the background.
#include "engine/audio/audio_source.h"
#include "engine/engine.h"

namespace game {

class AudioController : public engine::Component {
 public:
  bool playOnUnpause = false;

  void VisitSettings(engine::SettingsVisitor& v) override { v("playOnUnpause", playOnUnpause); }
  void Start() override;
  void ApplicationPaused(bool paused) override;

  void SetEnabled(bool enabled);
  void SetVolume(float volume);
  engine::AudioSource* audioSource();

 private:
  engine::Ref<engine::AudioSource> audioSource_;
};

}  // namespace game
