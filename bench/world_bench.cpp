// What the world (the tile level, its decorations and the drifting scenery) costs a
// frame of the shipped scene, against what the creatures cost; and the heap
// allocations of a frame. Headless, 1280×720, the software renderer.
//
//   BM_GameFrame/world:1/creatures:0  the shipped scene in its tutorial (scenery drifting)
//   BM_GameFrame/world:0/creatures:0  the same with the world hidden: the floor
//   BM_GameFrame/world:0/creatures:4  the floor with four creatures standing in the field (six: a busy moment)
//   BM_GameFrame/world:1/creatures:4  both
// The world's cost is the first minus the floor, the creatures' the third minus the floor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/scene/template.h"
#include "game/creatures/walk_behavior.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"

#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {
std::atomic<bool>& g_counting = testing_support::AllocationCounting();
std::atomic<long>& g_allocations = testing_support::AllocationCount();
}  // namespace

namespace {

std::unique_ptr<engine::Engine> MakeGame(bool world, int creatures) {
  engine::SetLogEnabled(false);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game);
  game::SeededRandom::shared().Reseed(7);
  e->LoadScene("scenes/game.json");
  e->Frame(0);
  if (!world) e->scene().Find("World")->SetActive(false);
  static const char* kinds[] = {"round_none_pink", "horns_bat_grey", "long_bird_purple", "round_bat_green"};
  for (int i = 0; i < creatures; ++i) {
    auto tmpl = e->assets().Load<engine::Template>(std::string("templates/creatures/") + kinds[i % 4] + ".json");
    // Spread over the field between the player and the right edge, all in view.
    const float x = creatures > 1 ? -6.0f + 18.0f * static_cast<float>(i) / static_cast<float>(creatures - 1) : 0.0f;
    engine::GameObject& c = e->scene().Instantiate(*tmpl, {x, -3.0f, 0});
    // They stand and keep their animation: no walking into the player.
    if (auto* walk = c.GetComponent<game::WalkBehavior>()) walk->enabled = false;
  }
  // Past the first frames, in which scaled copies of steady sprites are made.
  for (int i = 0; i < 10; ++i) e->Frame(0);
  return e;
}

void BM_GameFrame(benchmark::State& state) {
  auto e = MakeGame(state.range(0) != 0, static_cast<int>(state.range(1)));
  long frames = 0, framesAllocating = 0;
  const long before = g_allocations;
  for (auto _ : state) {
    const long start = g_allocations;
    g_counting = true;
    e->Frame(0);
    g_counting = false;
    framesAllocating += g_allocations != start;
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(g_allocations - before) / static_cast<double>(frames);
  state.counters["allocating frames %"] = 100.0 * static_cast<double>(framesAllocating) / static_cast<double>(frames);
  state.counters["errors"] = e->ErrorCount();
  engine::SetLogEnabled(true);
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"world", "creatures"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 4})
    ->Args({0, 6})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
