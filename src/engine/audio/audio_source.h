#pragma once
#include <memory>

#include "engine/audio/sound_clip.h"
#include "engine/scene/component.h"
#include "engine/settings/reflection.h"

namespace engine {

class Audio;
class Scene;

// Plays one clip at a time. `enabled` is its on/off switch: a source that is off (or
// whose object is hidden) plays nothing and stops what it was playing; switched on
// again, a `playOnStart` source starts again. The game replaces `clip` and calls
// Play; `volume` may change at any time.
class AudioSource : public Component {
 public:
  AudioSource() { KeepIn(Sounding); }
  Asset<SoundClip> clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnStart = false;

  void VisitSettings(SettingsVisitor& v) override {
    v("clip", clip);
    v("volume", volume);
    v("loop", loop);
    v("playOnStart", playOnStart);
  }
  void Start() override;
  void Update() override;
  void Destroyed() override;

  // Plays `clip` from its start (nothing while the source is off or has no clip).
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Sounding now: played, not stopped or paused, not at its end.
  bool IsPlaying() const;
  bool IsPaused() const { return playing_ && paused_; }

  // Brings the device in line with the switch, the object's visibility and the volume.
  // Called once per frame for every source, also those that are off (see SyncSceneAudio).
  void Sync();

 private:
  bool On() const;
  Audio& device() const;
  void Silence();

  std::shared_ptr<SoundClip> playingClip_;  // kept alive while the device plays it
  int play_ = -1;                           // the device's id of the current play
  bool playing_ = false;
  bool paused_ = false;
  bool wasOn_ = false;
  float appliedVolume_ = 1;
  double silentElapsed_ = 0;                // without a device: seconds played so far
};

// Once per frame: the listener's volume (AudioListener) onto the device, and Sync on every started
// source, including those switched off or hidden (their Update does not run).
void SyncSceneAudio(Scene& scene);

}  // namespace engine
