/*
 * Turns the game state's flags into one-shot sounds by comparing them with their values of the
 * previous frame. Start takes the flags as they stand, so one that is already set plays nothing.
 */
#include "game/flow/run_sounds.h"

#include "game/flow/game_state.h"

namespace game {

void RunSounds::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  audioSource_ = Require<engine::AudioSource>();
  volume_ = audioSource_->volume;
  wasRunning_ = gameState_->tutorialComplete();
  wasOver_ = gameState_->gameOver();
}

void RunSounds::AfterUpdate() {
  if (engine::AudioSource* settings = soundSettings.Get()) {
    audioSource_->enabled = settings->enabled;
    // Scaled from the stored volume, not the current one, which would shrink each frame: 0.5
    // followed at 0.8 stays 0.4.
    audioSource_->volume = volume_ * settings->volume;
  }
  const bool running = gameState_->tutorialComplete();
  const bool over = gameState_->gameOver();
  if (running && !wasRunning_) Play(runStartSound);
  if (over && !wasOver_) Play(gameOverSound);
  wasRunning_ = running;
  wasOver_ = over;
}

void RunSounds::Play(const engine::Asset<engine::SoundClip>& clip) {
  if (!clip) return;
  audioSource_->Stop();
  audioSource_->clip = clip;
  if (audioSource_->enabled) audioSource_->Play();
}

}  // namespace game
