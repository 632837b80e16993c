#include "engine/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {
namespace {
constexpr int kChannels = 32;
int MixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }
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
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log(std::string("Audio: no device (") + Mix_GetError() + "); the game runs silent");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  owner_.assign(kChannels, -1);
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<void> SdlAudio::LoadSound(const std::string& fullPath) {
  if (!open_) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
  if (!chunk) {
    Log("Audio: cannot load " + fullPath + ": " + Mix_GetError());
    return nullptr;
  }
  // Freeing is safe even after the device closed: the mixer then only frees the memory.
  return std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
}

int SdlAudio::Play(const std::shared_ptr<void>& sound, float volume, bool loop) {
  if (!open_ || !sound) return -1;
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) {
    // Every channel is busy: make room rather than drop the sound.
    const int grown = static_cast<int>(owner_.size()) * 2;
    Mix_AllocateChannels(grown);
    channel = static_cast<int>(owner_.size());
    owner_.resize(static_cast<std::size_t>(grown), -1);
  }
  // The volume goes on before the sound starts, so its first samples are not too loud.
  Mix_Volume(channel, MixVolume(volume));
  if (Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(sound.get()), loop ? -1 : 0) < 0) return -1;
  // Ids only grow, so a stale one never names a later sound on the same channel.
  nextPlay_ = nextPlay_ == std::numeric_limits<int>::max() ? 0 : nextPlay_ + 1;
  owner_[static_cast<std::size_t>(channel)] = nextPlay_;
  return nextPlay_;
}

int SdlAudio::ChannelOf(int play) const {
  if (play < 0) return -1;
  for (std::size_t ch = 0; ch < owner_.size(); ++ch)
    if (owner_[ch] == play) return static_cast<int>(ch);
  return -1;
}

void SdlAudio::Stop(int play) {
  const int ch = ChannelOf(play);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  owner_[static_cast<std::size_t>(ch)] = -1;
}

void SdlAudio::SetPaused(int play, bool paused) {
  const int ch = ChannelOf(play);
  if (ch < 0) return;
  if (paused)
    Mix_Pause(ch);
  else
    Mix_Resume(ch);
}

bool SdlAudio::IsPlaying(int play) const {
  const int ch = ChannelOf(play);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

void SdlAudio::SetVolume(int play, float volume) {
  const int ch = ChannelOf(play);
  if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void SdlAudio::SetMasterVolume(float volume) {
  if (!open_ || volume == master_) return;
  master_ = volume;
  Mix_MasterVolume(MixVolume(volume));
}

}  // namespace engine
