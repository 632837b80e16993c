/*
 * Keeps a source's playing state in step with the audio device, its switch and its object's
 * visibility. Play, Stop and Pause reach the device directly, while a per-frame Sync picks up
 * changed volume, switching on or off, and sounds that have ended. With no device a play is only
 * timed, so `playing_` can be true while `play_` is -1.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/audio/audio_listener.h"
#include "engine/engine.h"

namespace engine {

Audio& AudioSource::device() const { return engine().platform().audio(); }

bool AudioSource::On() const { return enabled && !IsDestroyed() && gameObject().ActiveInHierarchy(); }

void AudioSource::Start() {
  wasOn_ = On();  // first, so a clip that fails to load is reported once, here
  if (!clip.data && !clip.path.empty()) clip.data = engine().assets().Load<SoundClip>(clip.path);
  if (wasOn_ && playOnStart) Play();
}

void AudioSource::Update() {
  // The device is brought in line once per frame, for every source, by SyncSceneAudio.
  if (playing_ && !paused_ && !device().Available()) silentElapsed_ += time().unscaledDeltaTime;
}

void AudioSource::Destroyed() { Silence(); }

void AudioSource::Play() {
  if (!On()) return;
  // Only one play id is kept, so the earlier sound must be halted before its id is overwritten.
  Silence();
  if (!clip.data && !clip.path.empty()) clip.data = engine().assets().Load<SoundClip>(clip.path);
  if (!clip.data) return;
  Audio& audio = device();
  playingClip_ = clip.data;
  appliedVolume_ = volume;
  silentElapsed_ = 0;
  if (audio.Available()) {
    play_ = audio.Play(playingClip_->sound(), volume, loop);
    // A negative id means the device started nothing; the clip is then released below and no trace
    // is written.
    playing_ = play_ >= 0;
  } else {
    playing_ = true;
  }
  paused_ = false;
  if (!playing_) {
    playingClip_.reset();
    return;
  }
  engine().Trace("sound", {{"source", gameObject().name()}, {"clip", clip.path}});
}

void AudioSource::Stop() { Silence(); }

void AudioSource::Silence() {
  if (play_ >= 0) device().Stop(play_);
  play_ = -1;
  playing_ = false;
  paused_ = false;
  playingClip_.reset();
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  if (play_ >= 0) device().SetPaused(play_, true);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (play_ >= 0) device().SetPaused(play_, false);
}

bool AudioSource::IsPlaying() const {
  // Checking the switch here gives the right answer even before the next Sync has stopped the
  // sound.
  if (!playing_ || paused_ || !On()) return false;
  if (play_ >= 0) return device().IsPlaying(play_);
  if (loop) return true;
  // Without a device a clip sounds for its length; one of unknown length until the next frame.
  const double length = playingClip_ ? playingClip_->length() : 0;
  // A 2 second clip counts as playing until 2 seconds have been added up; with length 0, the first
  // time added ends it.
  return length > 0 ? silentElapsed_ < length : silentElapsed_ == 0;
}

void AudioSource::Sync() {
  const bool on = On();
  // Only a change since the last Sync starts or stops playback, so a `playOnStart` clip that has
  // ended does not restart each frame.
  if (on == wasOn_) {
    if (playing_ && play_ >= 0 && volume != appliedVolume_) {
      device().SetVolume(play_, volume);
      appliedVolume_ = volume;
    }
    if (playing_ && play_ >= 0 && !paused_ && !device().IsPlaying(play_)) Silence();  // reached its end
    return;
  }
  wasOn_ = on;
  if (!on) {
    Silence();
  } else if (playOnStart) {
    Play();
  }
}

void SyncSceneAudio(Scene& scene) {
  Audio& audio = scene.engine().platform().audio();
  const AudioListener* listener = nullptr;
  // The search tests visibility but not `enabled`: a visible listener that is switched off is
  // still chosen and mutes everything.
  for (const AudioListener* l : scene.kept().audioListeners)
    if (!l->IsDestroyed() && l->gameObject().ActiveInHierarchy()) {
      listener = l;
      break;
    }
  audio.SetMasterVolume(!listener ? 1.0f : listener->enabled ? listener->volume : 0.0f);
  // Before Start, `wasOn_` is still false, so Sync would take the source as just switched on and
  // play it early.
  for (AudioSource* source : scene.kept().audioSources)
    if (!source->IsDestroyed() && source->Started()) source->Sync();
}

}  // namespace engine
