// A long run with the virtual device: the connection is up and the game sends one motor
// command a frame (a jump's vibration, many times over), on both forms of the device. The
// heap in use is read (mallinfo2) after a warm-up and again at the end; the growth per
// command is the figure to watch, and should be 0: nothing the device or the link keeps may
// grow with the commands sent.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/device_choice.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "game/register_components.h"

namespace {

constexpr long kWarmUpFrames = 20'000;
constexpr long kSoakFrames = 300'000;

std::string BridgeLibrary() {
  // The benchmarks live in bench/ beside the library.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "chomp_virtual_bridge.so")
      .string();
}

long HeapInUse() { return static_cast<long>(mallinfo2().uordblks); }

void MotorCommandSoak(benchmark::State& s, bool bridge) {
  for (auto _ : s) {
    engine::SetLogToStderr(false);
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    auto eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    app::InstallDeviceBackend(*eng, bridge ? "bridge:" + BridgeLibrary() : "sim:noise=off");
    engine::Scene& scene = eng->scene();
    scene.BeginBuild();
    auto* adapter = &scene.CreateObject("Device").AddComponent<game::QuorvelAdapter>();
    adapter->infoServiceId = game::quorvel_ids::kInfoService;
    adapter->macAddressCharacteristicId = game::quorvel_ids::kCommandCharacteristic;
    adapter->dataServiceId = game::quorvel_ids::kDataService;
    adapter->dataTxCharacteristicId = game::quorvel_ids::kDataCharacteristic;
    adapter->connectOnStart = true;
    scene.EndBuild();
    for (int i = 0; i < 2000 && !adapter->IsQuorvelInitialized(); ++i) eng->Frame(0);
    if (!adapter->IsQuorvelInitialized()) {
      s.SkipWithError("the virtual device did not connect");
      return;
    }
    long frame = 0;
    auto run = [&](long frames) {
      for (long i = 0; i < frames; ++i, ++frame) {
        adapter->SetMotorSpeed(static_cast<int>(frame % 101));
        eng->Frame(0);
      }
    };
    run(kWarmUpFrames);
    const long before = HeapInUse();
    run(kSoakFrames);
    const long after = HeapInUse();
    s.counters["commands"] = static_cast<double>(kSoakFrames);
    s.counters["heap_growth_bytes"] = static_cast<double>(after - before);
    s.counters["bytes_per_command"] = static_cast<double>(after - before) / static_cast<double>(kSoakFrames);
    eng.reset();
    engine::SetLogToStderr(true);
  }
}

}  // namespace

BENCHMARK_CAPTURE(MotorCommandSoak, Central, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MotorCommandSoak, Bridge, true)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
