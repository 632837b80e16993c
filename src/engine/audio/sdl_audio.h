#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine {

struct SdlMixer;

// The audio device through SDL_mixer. When no device opens (always in headless runs)
// every call is accepted, nothing sounds, and one log line says so.
class SdlAudio : public Audio {
 public:
  // `open` false: do not even try (headless). `why` is logged as the reason then.
  SdlAudio(bool open, const std::string& why);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Available() const override { return open_; }
  std::shared_ptr<void> LoadSound(const std::string& fullPath) override;
  // Returns an id for this one play (not the mixer's channel, which is reused), or -1.
  int Play(const std::shared_ptr<void>& sound, float volume, bool loop) override;
  void Stop(int play) override;
  void SetPaused(int play, bool paused) override;
  bool IsPlaying(int play) const override;
  void SetVolume(int play, float volume) override;
  void SetMasterVolume(float volume) override;

 private:
  int ChannelOf(int play) const;

  const SdlMixer* mix_ = nullptr;  // the mixer's calls, once loaded
  bool open_ = false;
  int nextPlay_ = 0;
  std::vector<int> owner_;  // per mixer channel: the id of the play started on it last
  float master_ = -1;
};

}  // namespace engine
