// Frames of the shipped scene with the player's state machine at work, against the
// empty scene's frame as the floor: time per frame and heap allocations per frame.
//
//   /0  standing still (the machine idles)
//   /1  a jump every 40 frames (triggers, transitions, sounds, state entries)
//   /2  as /1, and an eat every 90 frames (the eat states, their behaviours, a new look)
//
// No window and no renderer (the null platform): this measures the game's own frame.
// The shipped scene runs in its tutorial, so no creature is made from a template, and
// without a trace sink, as a played game does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/creatures/animation_component_controller.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"

#include "support/allocation_counter.h"

namespace {
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();

struct Game {
  explicit Game(const std::string& scene) {
    engine::SetLogEnabled(false);
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    config.fixedFrameLength = 1.0 / 60;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    eng->LoadScene(scene);
    for (int i = 0; i < 120; ++i) eng->Frame(0);  // starts, loads the sounds, settles
    // The device's objects are measured by the device's own benchmarks (and allocate
    // per frame today: its indicator and the connection); take them out of this count.
    for (const char* device : {"Device", "DeviceIndicator"})
      if (engine::GameObject* o = eng->scene().Find(device)) o->SetActive(false);
    look = eng->scene().FindObjectOfType<game::AnimationComponentController>();
    jump = eng->scene().FindObjectOfType<game::JumpController>();
  }
  ~Game() { engine::SetLogEnabled(true); }

  std::unique_ptr<engine::Engine> eng;
  game::AnimationComponentController* look = nullptr;
  game::JumpController* jump = nullptr;
};

void Report(benchmark::State& s, long frames, long allocations) {
  s.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  s.counters["frames"] = static_cast<double>(frames);
}

void BM_EmptySceneFrame(benchmark::State& s) {
  Game g("scenes/empty.json");
  long frames = 0;
  gAllocations = 0;
  for (auto _ : s) {
    gCounting = true;
    g.eng->Frame(0);
    gCounting = false;
    ++frames;
  }
  Report(s, frames, gAllocations);
}

void BM_PlayerMachineFrame(benchmark::State& s) {
  const int mode = static_cast<int>(s.range(0));
  Game g("scenes/game.json");
  if (!g.look || !g.jump || !g.look->MachineEndsTheEat()) {
    s.SkipWithError("the shipped player has no working state machine");
    return;
  }
  const game::CombinationType looks[] = {{game::EarType::Long, game::WingType::Bird, game::ColorType::Purple},
                                         {game::EarType::Round, game::WingType::Bat, game::ColorType::Green}};
  long frames = 0;
  gAllocations = 0;
  for (auto _ : s) {
    gCounting = true;
    if (mode >= 1 && frames % 40 == 0) g.jump->DoJump();
    if (mode >= 2 && frames % 90 == 0) {
      g.look->StartEat();
      g.look->SetNextCombination(looks[(frames / 90) % 2]);
    }
    g.eng->Frame(0);
    gCounting = false;
    ++frames;
  }
  Report(s, frames, gAllocations);
}

}  // namespace

BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerMachineFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
