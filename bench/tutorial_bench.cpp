// Frames of the shipped scene while the guided tutorial runs, against the empty scene's
// frame as the floor: time per frame and heap allocations per frame.
//
//   /0  the first message up: its fade-in, then shown (the guide waits for a jump)
//   /1  the last message up, after the whole tutorial (a jump, a double jump, an eaten
//       creature and one that cost a life); the guide waits for Tab or a held squeeze
//   /2  as /0 with the guide and its box hidden: the same game frame without the tutorial,
//       the floor the tutorial's cost is read against
//
// No window and no renderer (the null platform), no trace sink, as a played game runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"
#include "game/ui/menu.h"
#include "game/ui/tutorial_guide.h"

#include "support/allocation_counter.h"

namespace {
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();

using Step = game::TutorialGuide::Step;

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
    eng->Frame(0);
    if (auto* menu = eng->scene().FindObjectOfType<game::Menu>()) menu->HideMenu();
    // The device's objects and the drifting scenery (which makes a tree or a cloud every few
    // seconds) are measured by their own benchmarks; out of this count.
    for (const char* other : {"Device", "DeviceIndicator", "World"})
      if (engine::GameObject* o = eng->scene().Find(other)) o->SetActive(false);
    guide = eng->scene().FindObjectOfType<game::TutorialGuide>();
    jump = eng->scene().FindObjectOfType<game::JumpController>();
  }
  ~Game() { engine::SetLogEnabled(true); }

  // Plays on until the guide reaches `step`, jumping and double-jumping when it asks; false
  // if it never does.
  bool PlayTo(Step step) {
    for (int i = 0; i < 4000 && guide->step() != step; ++i) {
      if (guide->step() == Step::Jump && jump->phase() == game::JumpPhase::Idle) jump->DoJump();
      if (guide->step() == Step::AirJump && jump->phase() == game::JumpPhase::Down) jump->DoJump();
      eng->Frame(0);
    }
    return guide->step() == step;
  }

  std::unique_ptr<engine::Engine> eng;
  game::TutorialGuide* guide = nullptr;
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

void BM_TutorialFrame(benchmark::State& s) {
  Game g("scenes/game.json");
  if (!g.guide || !g.jump || !g.PlayTo(s.range(0) == 1 ? Step::Done : Step::Jump)) {
    s.SkipWithError("the shipped tutorial did not reach its step");
    return;
  }
  // The box is hidden until its first message, so its components start in the next frame
  // (6 allocations, once: the label's font among them); that frame is start-up, not play.
  g.eng->Frame(0);
  if (s.range(0) == 2)
    for (const char* tutorial : {"Tutorial", "TutorialText"})
      if (engine::GameObject* o = g.eng->scene().Find(tutorial)) o->SetActive(false);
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

}  // namespace

BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TutorialFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
