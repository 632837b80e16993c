// Audio sources and the listener: on a recording device, silent (headless), and on
// SDL_mixer writing to a file.
#include "engine/audio/audio_source.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/sdl_audio.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/platform/sdl_platform.h"
#include "engine/engine_components.h"
#include "engine/settings/json_settings.h"
#include "support/portable.h"

namespace fs = std::filesystem;

namespace {

using engine::AudioListener;
using engine::AudioSource;

constexpr double kFrame = 1.0 / 60;

// A device that records what it is told; a sound plays until the test ends it.
class RecordingAudio : public engine::Audio {
 public:
  struct PlayRecord {
    std::string file;
    float volume;
    bool loop;
    bool playing = true;
    bool paused = false;
  };
  bool Available() const override { return true; }
  std::shared_ptr<void> LoadSound(const std::string& fullPath) override {
    return std::make_shared<std::string>(fullPath);
  }
  int Play(const std::shared_ptr<void>& sound, float volume, bool loop) override {
    plays.push_back({*static_cast<std::string*>(sound.get()), volume, loop});
    return static_cast<int>(plays.size()) - 1;
  }
  void Stop(int id) override { plays.at(id).playing = false; }
  void SetPaused(int id, bool paused) override { plays.at(id).paused = paused; }
  bool IsPlaying(int id) const override { return plays.at(id).playing; }
  void SetVolume(int id, float volume) override { plays.at(id).volume = volume; }
  void SetMasterVolume(float volume) override { master = volume; }

  std::vector<PlayRecord> plays;
  float master = -1;
};

// The engine brings the scene's audio in line once per frame; the platform only plays.
class RecordingPlatform : public engine::NullPlatform {
 public:
  engine::Audio& audio() override { return device; }
  RecordingAudio device;
};

engine::EngineConfig Config() {
  engine::EngineConfig c;
  c.assetRoot = CHOMP_ASSET_DIR;
  c.fixedFrameLength = kFrame;
  return c;
}

std::shared_ptr<engine::Registry> Registry() {
  auto r = std::make_shared<engine::Registry>();
  engine::RegisterEngineComponents(*r);
  return r;
}

AudioSource& AddSource(engine::Engine& e, const std::string& json) {
  auto& o = e.scene().CreateObject("Speaker");
  auto& s = o.AddComponent<AudioSource>();
  engine::ReadSettings(s, nlohmann::json::parse(json), "test", "", &e.assets(), nullptr);
  return s;
}

class AudioOnDeviceTest : public ::testing::Test {
 protected:
  AudioOnDeviceTest() {
    auto p = std::make_unique<RecordingPlatform>();
    platform = p.get();
    engine = std::make_unique<engine::Engine>(Config(), std::move(p), Registry());
  }
  RecordingAudio& device() { return platform->device; }
  RecordingPlatform* platform;
  std::unique_ptr<engine::Engine> engine;
};

TEST_F(AudioOnDeviceTest, ClipsFromTheSceneFilePlayWithTheirSettings) {
  auto& music = AddSource(*engine, R"({"clip": "sounds/music_loop.wav", "volume": 0.25, "loop": true, "playOnStart": true})");
  engine->Frame(0);
  ASSERT_EQ(device().plays.size(), 1u);
  EXPECT_EQ(fs::path(device().plays[0].file).filename(), "music_loop.wav");
  EXPECT_FLOAT_EQ(device().plays[0].volume, 0.25f);
  EXPECT_TRUE(device().plays[0].loop);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_FLOAT_EQ(device().master, 1.0f);  // no listener: full volume

  music.volume = 0.5f;  // the music slider
  engine->Frame(0);
  EXPECT_FLOAT_EQ(device().plays[0].volume, 0.5f);

  device().plays[0].playing = false;  // the device reached the end
  EXPECT_FALSE(music.IsPlaying());
}

TEST_F(AudioOnDeviceTest, ReplacingTheClipStopsTheOldSound) {
  auto& source = AddSource(*engine, R"({"clip": "sounds/jump.wav"})");
  engine->Frame(0);
  EXPECT_TRUE(device().plays.empty());  // no playOnStart
  source.Play();
  auto pain = engine->assets().Load<engine::SoundClip>("sounds/pain.wav");
  source.clip = {"sounds/pain.wav", pain};
  source.Play();
  ASSERT_EQ(device().plays.size(), 2u);
  EXPECT_FALSE(device().plays[0].playing);
  EXPECT_EQ(fs::path(device().plays[1].file).filename(), "pain.wav");

  source.Pause();
  EXPECT_TRUE(device().plays[1].paused);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(source.IsPaused());
  source.UnPause();
  EXPECT_FALSE(device().plays[1].paused);
  EXPECT_TRUE(source.IsPlaying());

  engine->scene().Destroy(source.gameObject());
  engine->Frame(0);
  EXPECT_FALSE(device().plays[1].playing);  // stopped with its object
}

TEST_F(AudioOnDeviceTest, SwitchedOffOrHiddenSourcesFallSilentAndComeBack) {
  auto& music = AddSource(*engine, R"({"clip": "sounds/music_loop.wav", "loop": true, "playOnStart": true})");
  engine->Frame(0);
  ASSERT_EQ(device().plays.size(), 1u);

  music.enabled = false;  // the music switch
  engine->Frame(0);
  EXPECT_FALSE(device().plays[0].playing);
  EXPECT_FALSE(music.IsPlaying());
  music.Play();  // a source that is off plays nothing
  EXPECT_EQ(device().plays.size(), 1u);

  music.enabled = true;
  engine->Frame(0);
  ASSERT_EQ(device().plays.size(), 2u);
  EXPECT_TRUE(device().plays[1].playing);

  music.gameObject().SetActive(false);
  engine->Frame(0);
  EXPECT_FALSE(device().plays[1].playing);
  music.gameObject().SetActive(true);
  engine->Frame(0);
  ASSERT_EQ(device().plays.size(), 3u);
}

TEST_F(AudioOnDeviceTest, TheListenerScalesEverything) {
  auto& listener = engine->scene().CreateObject("Ears").AddComponent<AudioListener>();
  listener.volume = 0.3f;
  engine->Frame(0);
  EXPECT_FLOAT_EQ(device().master, 0.3f);
  listener.enabled = false;  // quitting: nothing is heard any more
  engine->Frame(0);
  EXPECT_FLOAT_EQ(device().master, 0.0f);
}

TEST_F(AudioOnDeviceTest, AMissingClipIsAnError) {
  AddSource(*engine, R"({"playOnStart": true})").clip.path = "sounds/missing.wav";
  engine::SetLogToStderr(false);
  engine->Frame(0);
  engine::SetLogToStderr(true);
  EXPECT_EQ(engine->ErrorCount(), 1);
  EXPECT_TRUE(device().plays.empty());
}

// Headless: no device, yet a clip sounds for its length, so the game's checks behave alike.
class SilentAudioTest : public ::testing::Test {
 protected:
  SilentAudioTest() {
    engine::SdlPlatformOptions options;
    options.headless = true;
    options.width = 64;
    options.height = 36;
    options.fixedFrameLength = kFrame;
    engine::SetLogToStderr(false);
    engine = std::make_unique<engine::Engine>(Config(), engine::CreateSdlPlatform(options), Registry());
    engine::SetLogToStderr(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(0);
  }
  std::unique_ptr<engine::Engine> engine;
};

TEST_F(SilentAudioTest, AClipLastsItsLength) {
  auto& jump = AddSource(*engine, R"({"clip": "sounds/jump.wav"})");  // 0.2 s
  Frames(1);
  ASSERT_NEAR(jump.clip->length(), 0.2, 1e-9);
  jump.Play();
  EXPECT_TRUE(jump.IsPlaying());
  Frames(11);  // 0.183 s
  EXPECT_TRUE(jump.IsPlaying());
  jump.Pause();
  Frames(30);  // paused time does not count
  jump.UnPause();
  EXPECT_TRUE(jump.IsPlaying());
  Frames(2);  // 0.217 s
  EXPECT_FALSE(jump.IsPlaying());

  jump.loop = true;
  jump.Play();
  Frames(60);
  EXPECT_TRUE(jump.IsPlaying());
  jump.Stop();
  EXPECT_FALSE(jump.IsPlaying());
}

TEST_F(SilentAudioTest, ASourceSwitchedOffStops) {
  auto& music = AddSource(*engine, R"({"clip": "sounds/music_loop.wav", "loop": true, "playOnStart": true})");
  Frames(1);
  EXPECT_TRUE(music.IsPlaying());
  music.enabled = false;
  Frames(1);
  EXPECT_FALSE(music.IsPlaying());
  music.enabled = true;
  Frames(1);
  EXPECT_TRUE(music.IsPlaying());
}

// SDL_mixer for real, mixing into a file as fast as it can.
TEST(SdlAudioTest, SoundsReachTheDeviceAndStaleIdsStopNothing) {
  const testing_support::TempFolder dir("audio");
  const std::string out = (dir / "mixed.raw").string();
  {
    // SDL 2.26 on Windows reads every variable into one buffer, so the delay read after the
    // file name would become the file name: there the disk driver keeps its own pace.
    const std::optional<std::string> delay = testing_support::kWindows ? std::nullopt : std::optional<std::string>("0");
    const testing_support::ScopedEnv disk(
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}, {"SDL_DISKAUDIODELAY", delay}});
    engine::SdlAudio audio(true, "");
    ASSERT_TRUE(audio.Available());
    auto jump = audio.LoadSound(std::string(CHOMP_ASSET_DIR) + "/sounds/jump.wav");
    auto music = audio.LoadSound(std::string(CHOMP_ASSET_DIR) + "/sounds/music_loop.wav");
    ASSERT_TRUE(jump && music);
    EXPECT_EQ(audio.LoadSound(std::string(CHOMP_ASSET_DIR) + "/sounds/missing.wav"), nullptr);

    const int first = audio.Play(jump, 1.0f, false);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(audio.IsPlaying(first));
    // The disk driver mixes without waiting for a clock (on Windows at its own pace, in well under a second).
    for (int i = 0; i < 5000 && audio.IsPlaying(first); ++i) SDL_Delay(1);
    ASSERT_FALSE(audio.IsPlaying(first));

    // The next sound takes the freed channel; the old id must not reach it.
    const int second = audio.Play(music, 1.0f, true);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    audio.Stop(first);
    audio.SetPaused(first, true);
    EXPECT_TRUE(audio.IsPlaying(second));
    audio.Stop(second);
    EXPECT_FALSE(audio.IsPlaying(second));
  }
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int sample = static_cast<short>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    loud += std::abs(sample) > 1000;
  }
  EXPECT_GT(loud, 1000u) << "the jump was not heard in " << bytes.size() << " bytes";
}

}  // namespace
