#include "game/ui/audio_controller.h"

namespace game {

void AudioController::Start() { audioSource(); }

// Taken at the first need too: the main menu may apply the settings before this
// controller's own start step has run.
engine::AudioSource* AudioController::audioSource() {
  if (!audioSource_) audioSource_ = Find<engine::AudioSource>();
  return audioSource_.Get();
}

void AudioController::SetEnabled(bool enabled) {
  if (engine::AudioSource* s = audioSource()) s->enabled = enabled;
}

void AudioController::SetVolume(float volume) {
  if (engine::AudioSource* s = audioSource()) s->volume = volume;
}

void AudioController::ApplicationPaused(bool paused) {
  engine::AudioSource* s = audioSource();
  if (!s || !s->enabled) return;
  if (paused)
    s->Pause();
  else if (playOnUnpause && s->IsPaused())
    s->UnPause();
  else if (playOnUnpause && !s->IsPlaying())
    s->Play();
}

}  // namespace game
