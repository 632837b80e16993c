#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine {

// The audio device through SDL's own audio: WAV clips converted once to the device's
// format and mixed in SDL's audio callback. No mixer library, so none of the decoders the
// game does not use are loaded. When no device opens (always in headless runs) every call
// is accepted, nothing sounds, and one log line says so.
class SdlAudio : public Audio {
 public:
  // `open` false: do not even try (headless). `why` is logged as the reason then.
  SdlAudio(bool open, const std::string& why);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Available() const override { return device_ != 0; }
  // A WAV file, in the device's format.
  std::shared_ptr<void> LoadSound(const std::string& fullPath) override;
  // Returns an id for this one play (not the channel, which is reused), or -1.
  int Play(const std::shared_ptr<void>& sound, float volume, bool loop) override;
  void Stop(int play) override;
  void SetPaused(int play, bool paused) override;
  bool IsPlaying(int play) const override;
  void SetVolume(int play, float volume) override;
  void SetMasterVolume(float volume) override;

  // The converted samples of one clip.
  struct Sound {
    std::vector<std::uint8_t> bytes;
  };

 private:
  static constexpr int kMaxVolume = 128;  // SDL's full volume
  struct Channel {
    std::shared_ptr<Sound> sound;  // null: free
    std::size_t at = 0;            // bytes played so far
    int volume = kMaxVolume;
    int play = -1;
    bool loop = false;
    bool paused = false;
  };
  static void Mix(void* self, std::uint8_t* stream, int length);
  void MixInto(std::uint8_t* stream, int length);
  Channel* ChannelOf(int play);
  const Channel* ChannelOf(int play) const;

  std::uint32_t device_ = 0;  // SDL's device id; 0: none
  // The device's format: SDL's format code, channels, the byte value of silence.
  std::uint16_t format_ = 0;
  int channelCount_ = 0;
  std::uint8_t silence_ = 0;
  // Touched by the callback's thread: only while the device is locked.
  std::vector<Channel> channels_;
  int master_ = kMaxVolume;
  int nextPlay_ = 0;
};

}  // namespace engine
