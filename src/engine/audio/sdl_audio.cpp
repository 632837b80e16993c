#include "engine/audio/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {
namespace {
constexpr int kChannels = 32;
// Far beyond any clip of the game (about 12 minutes of CD sound), so a damaged header
// cannot ask for gigabytes.
constexpr Uint32 kMaxSoundBytes = 128u << 20;
int MixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * SDL_MIX_MAXVOLUME)); }

// Holds the device's lock for a scope.
class Locked {
 public:
  explicit Locked(SDL_AudioDeviceID device) : device_(device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~Locked() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SDL_AudioDeviceID device_;
};
}  // namespace

SdlAudio::SdlAudio(bool open, const std::string& why) {
  if (!open) {
    Log("Audio: no device (" + why + "); the game runs silent");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Audio: no device (") + SDL_GetError() + "); the game runs silent");
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::Mix;
  want.userdata = this;
  channels_.resize(kChannels);
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device_ == 0) {
    Log(std::string("Audio: no device (") + SDL_GetError() + "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  format_ = got.format;
  channelCount_ = got.channels;
  silence_ = got.silence;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // waits for the callback to return
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<void> SdlAudio::LoadSound(const std::string& fullPath) {
  if (!device_) return nullptr;
  SDL_AudioSpec file{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(fullPath.c_str(), &file, &data, &length)) {
    Log("Audio: cannot load " + fullPath + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_AudioCVT cvt{};
  const int built = SDL_BuildAudioCVT(&cvt, file.format, file.channels, file.freq, format_, static_cast<Uint8>(channelCount_),
                                      44100);
  if (built < 0 || length > kMaxSoundBytes) {
    Log("Audio: cannot load " + fullPath + ": " + (built < 0 ? std::string(SDL_GetError()) : "the clip is too long"));
    SDL_FreeWAV(data);
    return nullptr;
  }
  auto sound = std::make_shared<Sound>();
  sound->bytes.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(sound->bytes.data(), data, length);
  SDL_FreeWAV(data);
  if (built == 1) {
    cvt.buf = sound->bytes.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      Log("Audio: cannot load " + fullPath + ": " + SDL_GetError());
      return nullptr;
    }
    sound->bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
  } else {
    sound->bytes.resize(length);
  }
  // Whole frames only: a torn last frame would swap the channels of a looping clip.
  const std::size_t frame = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format_) / 8) * static_cast<std::size_t>(channelCount_);
  sound->bytes.resize(sound->bytes.size() / frame * frame);
  return sound;
}

int SdlAudio::Play(const std::shared_ptr<void>& sound, float volume, bool loop) {
  if (!device_ || !sound) return -1;
  auto clip = std::static_pointer_cast<Sound>(sound);
  if (clip->bytes.empty()) return -1;
  Locked lock(device_);
  // A channel is free when empty or when its clip has played to its end.
  auto isFree = [](const Channel& c) { return !c.sound || (!c.loop && c.at >= c.sound->bytes.size()); };
  auto free = std::find_if(channels_.begin(), channels_.end(), isFree);
  if (free == channels_.end()) {
    // Every channel is busy: make room rather than drop the sound.
    channels_.resize(channels_.size() * 2);
    free = std::find_if(channels_.begin(), channels_.end(), isFree);
  }
  // Ids only grow, so a stale one never names a later sound on the same channel.
  nextPlay_ = nextPlay_ == std::numeric_limits<int>::max() ? 0 : nextPlay_ + 1;
  *free = Channel{std::move(clip), 0, MixVolume(volume), nextPlay_, loop, false};
  return nextPlay_;
}

SdlAudio::Channel* SdlAudio::ChannelOf(int play) {
  if (play < 0) return nullptr;
  for (Channel& c : channels_)
    if (c.sound && c.play == play) return &c;
  return nullptr;
}

const SdlAudio::Channel* SdlAudio::ChannelOf(int play) const {
  return const_cast<SdlAudio*>(this)->ChannelOf(play);
}

void SdlAudio::Stop(int play) {
  std::shared_ptr<Sound> released;  // freed after the lock
  Locked lock(device_);
  if (Channel* c = ChannelOf(play)) {
    released = std::move(c->sound);
    *c = Channel{};
  }
}

void SdlAudio::SetPaused(int play, bool paused) {
  Locked lock(device_);
  if (Channel* c = ChannelOf(play)) c->paused = paused;
}

bool SdlAudio::IsPlaying(int play) const {
  Locked lock(device_);
  const Channel* c = ChannelOf(play);
  return c && c->at < c->sound->bytes.size();
}

void SdlAudio::SetVolume(int play, float volume) {
  Locked lock(device_);
  if (Channel* c = ChannelOf(play)) c->volume = MixVolume(volume);
}

void SdlAudio::SetMasterVolume(float volume) {
  Locked lock(device_);
  master_ = MixVolume(volume);
}

void SdlAudio::Mix(void* self, std::uint8_t* stream, int length) { static_cast<SdlAudio*>(self)->MixInto(stream, length); }

// On SDL's audio thread, with the device locked.
void SdlAudio::MixInto(std::uint8_t* stream, int length) {
  std::memset(stream, silence_, static_cast<std::size_t>(length));
  for (Channel& c : channels_) {
    if (!c.sound || c.paused) continue;
    const std::vector<std::uint8_t>& bytes = c.sound->bytes;
    const int volume = c.volume * master_ / kMaxVolume;
    int filled = 0;
    while (filled < length && c.at < bytes.size()) {
      const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length - filled), bytes.size() - c.at));
      if (volume > 0) SDL_MixAudioFormat(stream + filled, bytes.data() + c.at, format_, static_cast<Uint32>(n), volume);
      filled += n;
      c.at += static_cast<std::size_t>(n);
      if (c.at >= bytes.size() && c.loop) c.at = 0;
    }
    // A clip at its end keeps its channel (IsPlaying says no) until it is stopped or the
    // channel is taken by another play.
  }
}

}  // namespace engine
