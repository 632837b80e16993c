// The sounds of the run: one when the scored run starts, one at game over, once each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "game/flow/run_sounds.h"
#include "support/game_fixture.h"

namespace game {
namespace {

TEST(RunSoundsTest, TheRunsStartAndItsEndEachPlayTheirSoundOnce) {
  testing_support::GameFixture f;
  auto& object = f.eng->scene().CreateObject("RunSounds");
  // The source is added before RunSounds, on the same object.
  object.AddComponent<engine::AudioSource>();
  auto& sounds = object.AddComponent<RunSounds>();
  auto clip = [](const char* path) {
    return engine::Asset<engine::SoundClip>{path, std::make_shared<engine::SoundClip>(path, nullptr, 0.5)};
  };
  sounds.runStartSound = clip("sounds/run_start.wav");
  sounds.gameOverSound = clip("sounds/game_over.wav");
  std::vector<std::string> played;
  // Installed before Begin, so a sound played during the start would be caught too. For a "sound"
  // record the first two fields are the object's name and the clip's path.
  f.eng->traceSink = [&](const char* type, std::span<const engine::TraceField> fields) {
    if (std::string(type) == "sound") played.push_back(std::string(fields[0].s) + " " + std::string(fields[1].s));
  };
  f.Begin();
  f.Step(5);
  EXPECT_TRUE(played.empty()) << "nothing in the tutorial";

  f.state->CompleteTutorial(false);
  // Five frames follow each event, so a sound that repeated from frame to frame would add entries
  // and break the exact comparison at the end.
  f.Step(5);
  f.state->GameOver();
  f.Step(5);
  EXPECT_EQ(played, (std::vector<std::string>{"RunSounds sounds/run_start.wav", "RunSounds sounds/game_over.wav"}));
}

}  // namespace
}  // namespace game
