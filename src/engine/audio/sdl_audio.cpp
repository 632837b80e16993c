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

// The mixer's calls. Where the build leaves the mixer out of the program's links
// (CHOMP_MIXER_LOADED_LATE), its library and the dozen decoder libraries it needs are
// loaded when the audio device opens: a run without sound never maps them.
struct SdlMixer {
#define CHOMP_MIXER_CALLS(X)                                                                                 \
  X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_AllocateChannels) X(Mix_HaltChannel)    \
  X(Mix_LoadWAV) X(Mix_FreeChunk) X(Mix_GroupAvailable) X(Mix_Volume) X(Mix_PlayChannel) X(Mix_Pause)      \
  X(Mix_Resume) X(Mix_Playing) X(Mix_MasterVolume)
#define CHOMP_MIXER_MEMBER(name) decltype(&::name) name = nullptr;
  CHOMP_MIXER_CALLS(CHOMP_MIXER_MEMBER)
#undef CHOMP_MIXER_MEMBER
};

namespace {
// The mixer's calls, or null with `why` saying what is missing. Loaded once per process.
const SdlMixer* LoadMixer(std::string& why) {
  static SdlMixer mixer;
  static std::string failed;
  static bool tried = false;
  if (!tried) {
    tried = true;
#ifdef CHOMP_MIXER_LOADED_LATE
    constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
    void* library = SDL_LoadObject(kLibrary);  // kept to the end of the process
    if (!library) failed = std::string("cannot load ") + kLibrary + ": " + SDL_GetError();
#define CHOMP_MIXER_LOAD(name)                                                                \
  if (failed.empty()) {                                                                       \
    mixer.name = reinterpret_cast<decltype(&::name)>(SDL_LoadFunction(library, #name));       \
    if (!mixer.name) failed = std::string(kLibrary) + " has no " #name " (" + SDL_GetError() + ")"; \
  }
    CHOMP_MIXER_CALLS(CHOMP_MIXER_LOAD)
#undef CHOMP_MIXER_LOAD
#else
#define CHOMP_MIXER_TAKE(name) mixer.name = &::name;
    CHOMP_MIXER_CALLS(CHOMP_MIXER_TAKE)
#undef CHOMP_MIXER_TAKE
#endif
  }
  why = failed;
  return failed.empty() ? &mixer : nullptr;
}
#undef CHOMP_MIXER_CALLS
}  // namespace

SdlAudio::SdlAudio(bool open, const std::string& why) {
  if (!open) {
    Log("Audio: no device (" + why + "); the game runs silent");
    return;
  }
  std::string missing;
  mix_ = LoadMixer(missing);
  if (!mix_) {
    Log("Audio: no device (" + missing + "); the game runs silent");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Audio: no device (") + SDL_GetError() + "); the game runs silent");
    return;
  }
  mix_->Mix_Init(MIX_INIT_OGG);
  if (mix_->Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log(std::string("Audio: no device (") + Mix_GetError() + "); the game runs silent");
    mix_->Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  mix_->Mix_AllocateChannels(kChannels);
  owner_.assign(kChannels, -1);
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  mix_->Mix_HaltChannel(-1);
  mix_->Mix_CloseAudio();
  mix_->Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<void> SdlAudio::LoadSound(const std::string& fullPath) {
  if (!open_) return nullptr;
  Mix_Chunk* chunk = mix_->Mix_LoadWAV(fullPath.c_str());
  if (!chunk) {
    Log("Audio: cannot load " + fullPath + ": " + Mix_GetError());
    return nullptr;
  }
  // Freeing is safe even after the device closed: the mixer then only frees the memory.
  return std::shared_ptr<void>(chunk, [free = mix_->Mix_FreeChunk](void* c) { free(static_cast<Mix_Chunk*>(c)); });
}

int SdlAudio::Play(const std::shared_ptr<void>& sound, float volume, bool loop) {
  if (!open_ || !sound) return -1;
  int channel = mix_->Mix_GroupAvailable(-1);
  if (channel < 0) {
    // Every channel is busy: make room rather than drop the sound.
    const int grown = static_cast<int>(owner_.size()) * 2;
    mix_->Mix_AllocateChannels(grown);
    channel = static_cast<int>(owner_.size());
    owner_.resize(static_cast<std::size_t>(grown), -1);
  }
  // The volume goes on before the sound starts, so its first samples are not too loud.
  mix_->Mix_Volume(channel, MixVolume(volume));
  if (mix_->Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(sound.get()), loop ? -1 : 0) < 0) return -1;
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
  mix_->Mix_HaltChannel(ch);
  owner_[static_cast<std::size_t>(ch)] = -1;
}

void SdlAudio::SetPaused(int play, bool paused) {
  const int ch = ChannelOf(play);
  if (ch < 0) return;
  if (paused)
    mix_->Mix_Pause(ch);
  else
    mix_->Mix_Resume(ch);
}

bool SdlAudio::IsPlaying(int play) const {
  const int ch = ChannelOf(play);
  return ch >= 0 && mix_->Mix_Playing(ch) != 0;
}

void SdlAudio::SetVolume(int play, float volume) {
  const int ch = ChannelOf(play);
  if (ch >= 0) mix_->Mix_Volume(ch, MixVolume(volume));
}

void SdlAudio::SetMasterVolume(float volume) {
  if (!open_ || volume == master_) return;
  master_ = volume;
  mix_->Mix_MasterVolume(MixVolume(volume));
}

}  // namespace engine
