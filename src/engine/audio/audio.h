#pragma once
#include <memory>
#include <string>

namespace engine {

// The audio device as the engine's audio components use it. Without a device every
// call is accepted and nothing sounds (the platform says so once in the log).
class Audio {
 public:
  virtual ~Audio() = default;
  virtual bool Available() const = 0;
  // Loads a WAV or OGG file. Returns an opaque sound, or nullptr when there is no device.
  virtual std::shared_ptr<void> LoadSound(const std::string& fullPath) = 0;
  // Starts a sound on a free channel; returns the channel, or -1.
  virtual int Play(const std::shared_ptr<void>& sound, float volume, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetPaused(int channel, bool paused) = 0;
  virtual bool IsPlaying(int channel) const = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  // The listener's volume, over every channel.
  virtual void SetMasterVolume(float volume) = 0;
};

}  // namespace engine
