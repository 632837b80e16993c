#pragma once
#include "engine/audio/audio_source.h"
#include "engine/engine.h"

namespace game {

class GameState;

// Plays a sound when the scored run starts and one when the game is over, on the audio
// source of its own object. It reads the game state's flags at the end of each frame.
class RunSounds : public engine::Component {
 public:
  engine::Asset<engine::SoundClip> runStartSound;
  engine::Asset<engine::SoundClip> gameOverSound;

  void VisitSettings(engine::SettingsVisitor& v) override {
    v("runStartSound", runStartSound);
    v("gameOverSound", gameOverSound);
  }
  void Start() override;
  void AfterUpdate() override;

 private:
  void Play(const engine::Asset<engine::SoundClip>& clip);

  engine::Ref<GameState> gameState_;
  engine::Ref<engine::AudioSource> audioSource_;
  bool wasRunning_ = false;
  bool wasOver_ = false;
};

}  // namespace game
