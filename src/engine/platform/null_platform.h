#pragma once
#include <string>

#include "engine/audio/audio.h"
#include "engine/platform/platform.h"

namespace engine {

// No device: every sound is accepted and nothing is heard.
class NullAudio : public Audio {
 public:
  bool Available() const override { return false; }
  std::shared_ptr<void> LoadSound(const std::string&) override { return nullptr; }
  int Play(const std::shared_ptr<void>&, float, bool) override { return -1; }
  void Stop(int) override {}
  void SetPaused(int, bool) override {}
  bool IsPlaying(int) const override { return false; }
  void SetVolume(int, float) override {}
  void SetMasterVolume(float) override {}
};

// A platform with no window and no devices, for tests: events come only from the
// test (through Input), sleeping returns at once and only counts the time asked for.
class NullPlatform : public Platform {
 public:
  explicit NullPlatform(std::string userFolder = "") : userFolder_(std::move(userFolder)) {}
  void PollEvents(Input&, PlatformEvents&) override {}
  void Render(Scene&) override {}
  bool SaveScreenshot(const std::string&) override { return false; }
  void Sleep(double seconds) override { slept += seconds; }
  double Now() override { return now; }
  bool CanBlock() const override { return canBlock; }
  Audio& audio() override { return audio_; }
  std::string UserDataFolder() override { return userFolder_; }

  double slept = 0;  // total seconds the game asked to sleep
  double now = 0;
  bool canBlock = true;  // false: behaves as a browser page, where waits are tasks

 private:
  std::string userFolder_;
  NullAudio audio_;
};

}  // namespace engine
