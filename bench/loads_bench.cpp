// What the bounded loads cost: building the level's ground with the shipped keys and
// decorations, and reading a device recording, each against a floor in the same run.
//
//   BM_BuildLevel/map:0   the shipped map (4 rows of 28 cells) built again: the floor
//   BM_BuildLevel/map:1   the largest map a level may be (16 rows of 64 cells), all grass, so
//                         that nearly every cell grows a decoration
//   BM_ReadRecording/read:0   the lines of an hour's recording split and counted: the floor
//   BM_ReadRecording/read:1   the same text read and checked into a recording
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/scene/level_grid.h"
#include "game/device/replay/device_recording.h"
#include "game/world/level_tilemap_creator.h"
#include "support/headless_engine.h"

namespace {

void BM_BuildLevel(benchmark::State& state) {
  engine::SetLogEnabled(false);
  const bool largest = state.range(0) != 0;
  std::vector<std::string> rows = {"dDddddDdddDddddDddDdddddDddd", "sssossbssssrsssossssbsssosss",
                                   "ssrssssosssssbsssrssssssosss", "<GGgGGfGGGgGGGGfGGgGGGGgGGG>"};
  if (largest) rows.assign(engine::LevelGrid::kMaxRows, std::string(engine::LevelGrid::kMaxRowLength, 'G'));
  const auto map = std::make_shared<engine::LevelGrid>(engine::LevelGrid::FromRows(rows));
  std::size_t decorations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game);
    e->LoadScene("scenes/game.json");
    e->Frame(0);
    auto* creator = e->scene().Find("World/Ground")->GetComponent<game::LevelTilemapCreator>();
    engine::GameObject* doodads = creator->doodadParent.Get();
    const std::size_t before = doodads->children().size();
    creator->levelGrid.data = map;
    state.ResumeTiming();
    creator->BuildLevel();
    e->Frame(0);  // the decorations start: each picks its variant
    state.PauseTiming();
    decorations = doodads->children().size() - before;
    e.reset();
    state.ResumeTiming();
  }
  state.counters["decorations"] = static_cast<double>(decorations);
  engine::SetLogEnabled(true);
}
BENCHMARK(BM_BuildLevel)->ArgName("map")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An hour at 120 samples a second, as the recorder writes it.
const std::string& HourOfSamples() {
  static const std::string text = [] {
    std::string t = R"({"format":"chimera-chomp device recording","version":1,"streamStart":0.1})" "\n";
    char line[128];
    for (int i = 0; i < 432000; ++i) {
      std::snprintf(line, sizeof line, "{\"t\":%.17g,\"sample\":\"002EE02EE0C4090100FFFFE80303000300FDFF00\"}\n",
                    i / 120.0);
      t += line;
    }
    return t;
  }();
  return text;
}

void BM_ReadRecording(benchmark::State& state) {
  const std::string& text = HourOfSamples();
  std::size_t events = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      std::istringstream in(text);
      std::string line;
      events = 0;
      while (std::getline(in, line)) events += line.size() > 2;
      benchmark::DoNotOptimize(events);
    } else {
      std::istringstream in(text);
      events = game::DeviceRecording::Read(in, "hour.jsonl").events.size();
    }
  }
  state.counters["lines"] = static_cast<double>(events);
}
BENCHMARK(BM_ReadRecording)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
