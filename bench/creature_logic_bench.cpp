// What the game's logic costs per creature, nothing drawn: the shipped scene with N creatures
// in a row half a unit apart (each touches the same few neighbours whatever N is), standing
// in their animation. Flat time per creature from 3 to 200 means nothing grows with pairs.
//   BM_CreatureLogic/creatures:0   the scene without creatures: the floor
//   BM_CreatureLogic/creatures:N   per_creature_us: (frame time − the floor's) / N, both of
//                                  this run; ratio_to_44: that figure against N = 44's
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/creatures/walk_behavior.h"
#include "game/world/seeded_random.h"
#include "support/headless_engine.h"

namespace {

std::map<long, double>& FrameSeconds() {
  static std::map<long, double> seen;
  return seen;
}

std::unique_ptr<engine::Engine> MakeGame(int creatures) {
  engine::SetLogEnabled(false);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game);
  e->drawEveryFrame = false;
  game::SeededRandom::shared().Reseed(7);
  e->LoadScene("scenes/game.json");
  e->Frame(0);
  static const char* kinds[] = {"round_none_pink", "horns_bat_grey", "long_bird_purple", "round_bat_green"};
  for (int i = 0; i < creatures; ++i) {
    auto tmpl = e->assets().Load<engine::Template>(std::string("templates/creatures/") + kinds[i % 4] + ".json");
    engine::GameObject& c = e->scene().Instantiate(*tmpl, {20.0f + 0.5f * static_cast<float>(i), -3.0f, 0});
    if (auto* walk = c.GetComponent<game::WalkBehavior>()) walk->enabled = false;
  }
  for (int i = 0; i < 10; ++i) e->Frame(0);
  return e;
}

void BM_CreatureLogic(benchmark::State& state) {
  const long n = state.range(0);
  auto e = MakeGame(static_cast<int>(n));
  long frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    e->Frame(0);
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto& seen = FrameSeconds();
  seen[n] = seconds / static_cast<double>(frames);
  if (n > 0 && seen.count(0)) {
    auto per = [&](long k) { return (seen[k] - seen[0]) / static_cast<double>(k) * 1e6; };
    state.counters["per_creature_us"] = per(n);
    if (seen.count(44)) state.counters["ratio_to_44"] = per(n) / per(44);
  }
  state.counters["errors"] = e->ErrorCount();
  engine::SetLogEnabled(true);
}
BENCHMARK(BM_CreatureLogic)->ArgName("creatures")->Arg(0)->Arg(3)->Arg(44)->Arg(170)->Arg(200)->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
