// Frames of the shipped scene's scored run, headless at 1280×720 on the software renderer,
// with the game screen's display: time per frame and heap allocations per frame.
//
//   /0  the display hidden (the floor of this run)
//   /1  the display shown, nothing happening to it: the steady frame
//   /2  as /1, with a life lost and given back every 120 frames and a creature eaten every
//       60 (the icons redrawn, one popping; the score's text rebuilt)
//   /3  the game-over panel up, after its fade
//
// Neither creatures nor scenery are spawned (a template is copied when one appears) and
// the device's objects are off: other benchmarks measure those. What is left is the
// display over the level's ground.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "app/device_choice.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "game/flow/game_state.h"
#include "game/register_components.h"

#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();

std::unique_ptr<engine::Engine> MakeGame(int mode) {
  engine::SetLogEnabled(false);
  const std::string settingsPath =
      (std::filesystem::temp_directory_path() / ("chomp-hud-bench-" + std::to_string(::getpid()) + ".json")).string();
  std::filesystem::remove(settingsPath);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game, settingsPath);
  e->overrides.push_back(engine::SettingOverride::Parse("Menu/Menu.showOnStart=false"));
  app::InstallDeviceBackend(*e, "none");
  e->LoadScene("scenes/game.json");
  for (const char* path : {"NpcSpawner", "World/Clouds", "World/Hills", "World/Trees", "Device", "DeviceIndicator"})
    e->scene().Find(path)->SetActive(false);
  e->Frame(0);
  auto* state = e->scene().FindObjectOfType<game::GameState>();
  state->CompleteTutorial(true);
  if (mode == 0) e->scene().Find("Hud")->SetActive(false);
  if (mode == 3) state->GameOver();
  // Past the warm-up: every texture, text and buffer made once, the fades done.
  for (int i = 0; i < 300; ++i) {
    if (mode == 2 && i % 60 == 0) state->IncrementTimesEaten();
    e->Frame(0);
  }
  return e;
}

void BM_HudFrame(benchmark::State& s) {
  const int mode = static_cast<int>(s.range(0));
  auto e = MakeGame(mode);
  auto* state = e->scene().FindObjectOfType<game::GameState>();
  long frames = 0;
  gAllocations = 0;
  for (auto _ : s) {
    gCounting = true;
    if (mode == 2) {
      if (frames % 120 == 0) state->LoseLife();
      if (frames % 120 == 60) state->GainLife();
      if (frames % 60 == 30) state->IncrementTimesEaten();
    }
    e->Frame(0);
    gCounting = false;
    ++frames;
  }
  s.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load()) / static_cast<double>(frames);
  s.counters["frames"] = static_cast<double>(frames);
  e.reset();
  engine::SetLogEnabled(true);
}

}  // namespace

BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
