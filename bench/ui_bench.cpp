// Frames of the shipped scene, headless at 1280×720 on the software renderer: the game
// with no menu (the floor), the main page up, and the calibration page plotting the
// virtual device's live data (a squeeze a second). Reports milliseconds per frame and heap allocations per
// frame (counted by a replaced global operator new, only inside the measured frames).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/device_choice.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/register_components.h"
#include "game/ui/menu.h"
#include "engine/ui/image.h"
#include "game/ui/force_plot.h"

#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();

enum class Page { None, Main, Calibration };

std::unique_ptr<engine::Engine> MakeGame(Page page, bool backdrop) {
  engine::SetLogEnabled(false);
  const std::string settingsPath =
      (std::filesystem::temp_directory_path() / ("chomp-ui-bench-" + std::to_string(::getpid()) + ".json")).string();
  std::filesystem::remove(settingsPath);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::Game, settingsPath);
  e->overrides.push_back(engine::SettingOverride::Parse("Menu/Menu.showOnStart=false"));
  app::InstallDeviceBackend(*e, "sim:noise=off");
  e->LoadScene("scenes/game.json");
  // Connected and streaming, with a squeeze now and then for the plot's marks.
  for (int i = 0; i < 240; ++i) e->Frame(0);
  auto* menu = e->scene().FindObjectOfType<game::Menu>();
  if (page != Page::None) {
    menu->firstLaunch = false;
    menu->ShowMenu(true);
    if (page == Page::Calibration) menu->SwitchToQuorvelMenu();
  }
  // Without the pages' dimming backdrop: what its blend costs the software renderer.
  if (!backdrop)
    for (const char* path : {"Menu/Main/Backdrop", "Menu/Calibration/Backdrop"}) e->scene().Find(path)->SetActive(false);
  // Past the warm-up: every texture, text and buffer made once.
  for (int i = 0; i < 400; ++i) e->Frame(0);
  return e;
}

void BM_Frame(benchmark::State& state) {
  const Page page = static_cast<Page>(state.range(0));
  auto e = MakeGame(page, state.range(1) != 0);
  auto* device = game::BleBackends::Of(*e).virtualDevice();
  long frames = 0;
  gAllocations = 0;
  for (auto _ : state) {
    // A squeeze every second, so the plot has marks to draw and its data moves.
    device->SetForce(frames % 60 < 20 ? 42000 : 12000, frames % 60 < 20 ? 41000 : 12500);
    gCounting = true;
    e->Frame(0);
    gCounting = false;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load()) / static_cast<double>(frames);
  if (page == Page::Calibration)
    if (auto* plot = e->scene().FindObjectOfType<game::ForcePlot>())
      state.counters["plotted_samples"] = plot->SampleCount();
  e.reset();
  engine::SetLogEnabled(true);
}
// page: 0 none, 1 main, 2 calibration; backdrop: 1 the shipped pages, 0 without their backdrop.
BENCHMARK(BM_Frame)
    ->ArgNames({"page", "backdrop"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
