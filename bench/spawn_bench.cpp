// What one creature spawn costs: heap allocations (every malloc, where the counter can see
// malloc) and time of NpcSpawner::Spawn on the shipped scene, for each creature template,
// beside the floor: the same objects with the same components made in code, with their
// default settings and no template at all.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/scene/template.h"
#include "game/creatures/npc_spawner.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"
#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {

std::unique_ptr<engine::Engine> MakeGame() {
  engine::SetLogEnabled(false);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game);
  game::SeededRandom::shared().Reseed(7);
  e->LoadScene("scenes/game.json");
  e->Frame(0);
  return e;
}

// Every malloc where the counter can see them, else operator new only.
long Allocations() { return testing_support::AllocationCount().load(); }
void Counting(bool on) { testing_support::AllocationCounting() = on; }

const char* kCreatures[] = {"round_none_pink", "horns_bat_grey", "long_bird_purple", "round_bat_green"};

// The floor: the template's objects and components, made in code with default settings.
struct Bare {
  std::vector<std::string> components;
  std::vector<Bare> children;
  explicit Bare(const nlohmann::json& j) {
    if (auto c = j.find("components"); c != j.end())
      for (const auto& component : *c) components.push_back(component["type"].get<std::string>());
    if (auto c = j.find("children"); c != j.end())
      for (const auto& child : *c) children.emplace_back(child);
  }
  engine::GameObject& Make(engine::Engine& e, engine::GameObject* parent) const {
    engine::GameObject& o = e.scene().CreateObject("", parent);
    for (const std::string& type : components) o.AddComponent(e.registry().Create(type), type);
    for (const Bare& child : children) child.Make(e, &o);
    return o;
  }
};

void BM_Spawn(benchmark::State& s) {
  const bool bare = s.range(1) != 0;
  auto e = MakeGame();
  auto* spawner = e->scene().FindObjectOfType<game::NpcSpawner>();
  if (!spawner) {
    s.SkipWithError("the scene has no NpcSpawner");
    return;
  }
  auto tmpl = e->assets().Load<engine::Template>(std::string("templates/creatures/") + kCreatures[s.range(0)] + ".json");
  spawner->Spawn(*tmpl);  // the first copy parses the template
  const Bare floor(tmpl->data());
  e->Frame(0);
  long spawns = 0, allocations = 0;
  for (auto _ : s) {
    const long before = Allocations();
    Counting(true);
    engine::GameObject* made;
    if (bare) {
      e->scene().BeginBuild();
      made = &floor.Make(*e, &spawner->gameObject());
      e->scene().EndBuild();
    } else {
      made = &spawner->Spawn(*tmpl);
    }
    Counting(false);
    allocations += Allocations() - before;
    ++spawns;
    s.PauseTiming();
    e->scene().Destroy(*made);
    e->Frame(0);
    s.ResumeTiming();
  }
  s.counters["allocs_per_spawn"] = static_cast<double>(allocations) / static_cast<double>(spawns);
  s.counters["errors"] = e->ErrorCount();
  engine::SetLogEnabled(true);
}
BENCHMARK(BM_Spawn)->ArgNames({"creature", "floor"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
