// Heap allocations (malloc, so SDL's count too) per frame of the shipped scene, headless
// through the SDL platform, drawing every frame as a window does: the scored run with the
// virtual device streaming and squeezed now and then, over 6,000 frames after a warm-up.
// A steady frame is one in which nothing happened that the trace would record (no spawn,
// eat, jump, sound or log line) and no object came or went, in it or in the frame before
// (new objects start in the frame after they were made). The floor is SDL's own: each frame's pictures drawn again
// without the game (the same SDL calls), right after it; and the empty scene's frames.
// The top call sites outside SDL are printed when our code allocates in steady frames.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics_choice.h"
#include "app/device_choice.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "app/ui_script.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/drawable.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"
#include "support/allocation_counter.h"
#include "support/headless_engine.h"

namespace {

constexpr long kWarmUpFrames = 600;
constexpr long kFrames = 6000;

struct Result {
  long frames = 0, steadyFrames = 0;
  long all = 0, steady = 0;            // allocations in all frames, in steady frames
  long floorSteady = 0;                // drawing the steady frames' pictures again without the game
  long steadyFramesAllocating = 0;
  std::vector<testing_support::AllocationSite> sites;  // of steady game frames
};

bool InSdl(const testing_support::AllocationSite& site) {
  return site.library.find("libSDL2") != std::string::npos;
}

Result Run(const std::string& scene) {
  engine::SetLogToStderr(false);
  game::SeededRandom::shared().Reseed(7);
  auto eng = bench_support::MakeHeadlessEngine(bench_support::Components::Game, "/dev/null/none.json");  // nothing is stored
  bool happened = false;
  eng->traceSink = [&](const char*, std::span<const engine::TraceField>) { happened = true; };

  app::ScriptActions actions;
  app::AddDeviceScriptActions(actions);
  app::AddUiScriptActions(actions);
  app::ScriptRunner script(actions);
  if (scene == "scenes/game.json") eng->overrides.push_back(engine::SettingOverride::Parse("Menu/Menu.showOnStart=false"));
  app::InstallDeviceBackend(*eng, "sim");
  app::InstallAnalyticsService(*eng, "none", true);
  // The tutorial ends at once; then a squeeze every 3 s (jumps, double jumps, hovers).
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back({{"frame", 5}, {"press", "Tab"}});
  for (long f = 120; f < kWarmUpFrames + kFrames; f += 180) {
    steps.push_back({{"frame", f}, {"squeeze", 42000}});
    steps.push_back({{"frame", f + 20}, {"squeeze", 12000}});
  }
  script.Parse(nlohmann::json{{"steps", steps}}, "bench", *eng);
  eng->LoadScene(scene);
  eng->beforeUpdateHook = [&](long frame) { script.BeforeUpdate(*eng, frame); };
  eng->drawEveryFrame = true;

  engine::RecordedFrame recorded;
  recorded.quads.reserve(4096);
  eng->platform().RecordFrames(&recorded);
  for (long i = 0; i < kWarmUpFrames; ++i) eng->Frame(0);
  Result r;
  testing_support::RecordAllocationSites(true);
  bool calmBefore = false;
  for (long i = 0; i < kFrames; ++i) {
    happened = false;
    const std::size_t objectsBefore = eng->scene().objects().size();
    long count = 0, floorCount = 0;
    // Only steady frames feed the table of call sites.
    testing_support::SaveAllocationSites();
    {
      testing_support::AllocationCounter counter;
      eng->Frame(0);
      count = static_cast<long>(counter.Count());
    }
    const bool calm = !happened && eng->scene().objects().size() == objectsBefore;
    const bool steady = calm && calmBefore;
    calmBefore = calm;
    if (!steady) testing_support::RestoreAllocationSites();
    testing_support::PauseAllocationSites(true);
    {
      testing_support::AllocationCounter counter;
      eng->platform().DrawRecorded(recorded);
      floorCount = static_cast<long>(counter.Count());
    }
    testing_support::PauseAllocationSites(false);
    ++r.frames;
    r.all += count;
    if (steady) {
      ++r.steadyFrames;
      r.steady += count;
      r.floorSteady += floorCount;
      if (count > floorCount) ++r.steadyFramesAllocating;
    }
  }
  testing_support::RecordAllocationSites(false);
  eng->platform().RecordFrames(nullptr);
  r.sites = testing_support::AllocationSites(512);
  eng.reset();
  engine::SetLogToStderr(true);
  return r;
}

}  // namespace

int main() {
  if (!testing_support::CountsMalloc())
    std::printf("(built with the address sanitizer: only operator new is counted)\n");
  const Result floor = Run("scenes/empty.json");
  const Result game = Run("scenes/game.json");
  auto per = [](long n, long frames) { return frames > 0 ? static_cast<double>(n) / static_cast<double>(frames) : 0.0; };
  std::printf("allocations per frame over %ld frames (malloc counted):\n", game.frames);
  std::printf("  empty scene:                          %.2f per frame\n", per(floor.all, floor.frames));
  std::printf("  the game, every frame:                %.2f per frame\n", per(game.all, game.frames));
  std::printf("  the game, steady frames (%ld of %ld):  %.2f per frame\n", game.steadyFrames, game.frames,
              per(game.steady, game.steadyFrames));
  std::printf("  their pictures without the game (SDL's floor): %.2f per frame\n",
              per(game.floorSteady, game.steadyFrames));
  long sdl = 0, ours = 0;
  std::vector<testing_support::AllocationSite> outside;
  for (const auto& s : game.sites) {
    (InSdl(s) ? sdl : ours) += s.count;
    if (!InSdl(s)) outside.push_back(s);
  }
  std::printf("  steady frames by call site: %.2f per frame inside SDL, %.2f in our code "
              "(%ld steady frames allocate more than their floor)\n",
              per(sdl, game.steadyFrames), per(ours, game.steadyFrames), game.steadyFramesAllocating);
  std::printf("  ratio to the floor: %.3fx\n",
              game.floorSteady > 0 ? static_cast<double>(game.steady) / static_cast<double>(game.floorSteady) : 0.0);
  if (!outside.empty()) std::printf("  call sites in our code (steady frames):\n");
  for (std::size_t k = 0; k < outside.size() && k < 10; ++k) {
    const auto& s = outside[k];
    std::printf("  %7ld  %s\n", s.count, s.frames.empty() ? "?" : s.frames[0].c_str());
    for (std::size_t i = 1; i < s.frames.size(); ++i) std::printf("           %s\n", s.frames[i].c_str());
  }
  return 0;
}
