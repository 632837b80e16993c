#pragma once
#include "engine/audio/audio_source.h"
#include "engine/engine.h"

namespace game {

class QuorvelAdapter;

// Plays a sound when the squeeze device connects (its first sample has come), on the
// audio source of its own object. A device already connected when the scene starts (a
// new run after "Play again") is no news and plays nothing. The source follows the
// sound switch and volume of `soundSettings` (the player's source, which the menu sets).
class ConnectSound : public engine::Component {
 public:
  engine::Asset<engine::SoundClip> connectedSound;
  engine::Ref<engine::AudioSource> soundSettings;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("connectedSound", connectedSound);
    v("soundSettings", soundSettings);
  }
  void Start() override;
  void AfterUpdate() override;

 private:
  engine::Ref<QuorvelAdapter> connection_;
  engine::Ref<engine::AudioSource> audioSource_;
  float volume_ = 1;  // the source's own, before the followed volume
  bool wasConnected_ = false;
};

}  // namespace game
