#pragma once
#include "engine/audio/audio_source.h"
#include "engine/engine.h"

namespace game {

class GameState;

// Plays a sound when the scored run starts and one when the game is over, on the audio
// source of its own object. It reads the game state's flags at the end of each frame.
// The source follows the sound switch and volume of `soundSettings` (the player's source,
// which the menu's sound settings set), so "Sound off" silences these too.
class RunSounds : public engine::Component {
 public:
  engine::Asset<engine::SoundClip> runStartSound;
  engine::Asset<engine::SoundClip> gameOverSound;
  engine::Ref<engine::AudioSource> soundSettings;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("runStartSound", runStartSound);
    v("gameOverSound", gameOverSound);
    v("soundSettings", soundSettings);
  }
  void Start() override;
  void AfterUpdate() override;

 private:
  void Play(const engine::Asset<engine::SoundClip>& clip);

  engine::Ref<GameState> gameState_;
  engine::Ref<engine::AudioSource> audioSource_;
  bool wasRunning_ = false;
  bool wasOver_ = false;
  float volume_ = 1;  // the source's own, before the followed volume
};

}  // namespace game
