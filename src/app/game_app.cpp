#include "app/game_app.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/analytics_choice.h"
#include "app/device_choice.h"
#include "app/script_runner.h"
#include "app/ui_script.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/drawable.h"
#include "game/device/link/ble_backends.h"
#include "game/device/replay/device_recording.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"

#ifndef CHOMP_VERSION
#define CHOMP_VERSION "0"
#endif

namespace app {

namespace {

// Writes trace records as JSON lines.
class TraceWriter {
 public:
  bool Open(const std::string& path) {
    out_.open(path, std::ios::out | std::ios::trunc);
    return static_cast<bool>(out_);
  }
  void Write(long frame, const char* type, std::span<const engine::TraceField> fields) {
    nlohmann::json j;
    j["frame"] = frame;
    j["type"] = type;
    for (const auto& f : fields) {
      switch (f.kind) {
        case engine::TraceField::Kind::Int: j[f.name] = f.i; break;
        case engine::TraceField::Kind::Float: j[f.name] = f.f; break;
        case engine::TraceField::Kind::Bool: j[f.name] = f.i != 0; break;
        case engine::TraceField::Kind::String: j[f.name] = std::string(f.s); break;
      }
    }
    out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

// What must be there before anything starts: the assets folder with its fonts (the game's
// text), and the folder a screenshot goes into (screenshots never make folders).
std::string CheckFolders(const Options& opt) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(opt.assets, ec)) return "the assets folder \"" + opt.assets + "\" does not exist (--assets)";
  const fs::path fonts = fs::path(opt.assets) / "fonts";
  if (!fs::is_directory(fonts, ec))
    return "no fonts folder: searched \"" + fonts.string() + "\" (the game's text is drawn with its fonts)";
  if (!opt.screenshot.empty()) {
    const fs::path folder = fs::path(opt.screenshot).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
      return "--screenshot " + opt.screenshot + ": the folder \"" + folder.string() + "\" does not exist";
  }
  return {};
}

struct FrameStats {
  double median = 0, p99 = 0, max = 0;
};
FrameStats Stats(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
  return {at(0.5), at(0.99), v.back()};
}

}  // namespace

int RunGame(int argc, char** argv) {
  Options opt;
  try {
    opt = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "chimera-chomp: " << e.message << "\n(see --help)\n";
    return 2;
  }
  if (opt.help) {
    std::cout << HelpText();
    return 0;
  }
  if (opt.version) {
    std::cout << "chimera-chomp " << CHOMP_VERSION << "\n";
    return 0;
  }
  if (const std::string error = CheckFolders(opt); !error.empty()) {
    std::cerr << "chimera-chomp: " << error << "\n";
    return 1;
  }

  if (!opt.exportHistory.empty())
    return ExportHistory(AnalyticsStorePath(opt.analytics, engine::SdlUserDataFolder()), opt.exportHistory);

  engine::SdlPlatformOptions popt;
  popt.headless = opt.headless;
  popt.fixedFrameLength = opt.dt;
  popt.width = opt.width;
  popt.height = opt.height;
  std::unique_ptr<engine::Platform> platform;
  try {
    platform = engine::CreateSdlPlatform(popt);
  } catch (const engine::NoDisplayError& e) {
    std::cerr << "chimera-chomp: " << e.what() << "; run with --headless for a run without a window\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "chimera-chomp: " << e.what() << "\n";
    return 1;
  }

  auto registry = std::make_shared<engine::Registry>();
  game::RegisterComponents(*registry);
  engine::EngineConfig config;
  config.assetRoot = opt.assets;
  config.fixedFrameLength = opt.dt;
  config.settingsPath = opt.settings;
  // Declared before the engine: the engine's teardown still writes to it.
  TraceWriter trace;
  // Held so that it can be torn down while the log still reaches the trace: the scene's
  // teardown logs the analytics result of its last event.
  auto engineHolder = std::make_unique<engine::Engine>(config, std::move(platform), registry);
  engine::Engine& engine = *engineHolder;
  // Removes the log sink (which writes through the engine) on every way out, after the engine is gone.
  struct LogSinkGuard {
    std::unique_ptr<engine::Engine>& engine;
    ~LogSinkGuard() {
      engine.reset();
      engine::SetLogSink({});
    }
  } logSinkGuard{engineHolder};

  if (!opt.trace.empty()) {
    if (!trace.Open(opt.trace)) {
      std::cerr << "chimera-chomp: cannot write the trace file " << opt.trace << "\n";
      return 1;
    }
    engine.traceSink = [&](const char* type, std::span<const engine::TraceField> fields) {
      trace.Write(engine.time().frameCount, type, fields);
    };
    engine::SetLogSink([&](std::string_view line) { engine.Trace("log", {{"line", std::string(line)}}); });
  }

  if (opt.seeded) game::SeededRandom::shared().Reseed(opt.seed);

  ScriptActions actions;
  AddDeviceScriptActions(actions);
  AddUiScriptActions(actions);
  ScriptRunner script(actions);
  try {
    for (const std::string& s : opt.sets) engine.overrides.push_back(engine::SettingOverride::Parse(s));
    InstallDeviceBackend(engine, opt.device);
    if (!opt.recordDevice.empty())
      game::BleBackends::Of(engine).SetRecorder(std::make_shared<game::DeviceRecorder>(opt.recordDevice));
    InstallAnalyticsService(engine, opt.analytics, opt.headless);
    if (!opt.script.empty()) script.Load(opt.script, engine);
    engine.LoadScene(opt.scene);
  } catch (const std::exception& e) {
    std::cerr << "chimera-chomp: " << e.what() << "\n";
    return 1;
  }

  engine.beforeUpdateHook = [&](long frame) { script.BeforeUpdate(engine, frame); };
  engine.afterRenderHook = [&](long) { script.AfterRender(engine); };
  // Headless, only what is looked at is drawn: the script's screenshot frames and the last one.
  engine.drawEveryFrame = !opt.headless || opt.draw || opt.profile;
  engine.drawFinalFrame = !opt.screenshot.empty();

  // --profile: each frame of the game, then the same pictures drawn again without it.
  std::vector<double> frameTimes, floorTimes;
  engine::RecordedFrame recorded;
  if (opt.profile) {
    const std::size_t n = static_cast<std::size_t>(std::min(opt.frames < 0 ? 3600L : opt.frames, 1L << 20));
    frameTimes.reserve(n);
    floorTimes.reserve(n);
    recorded.quads.reserve(1024);
    engine.platform().RecordFrames(&recorded);
  }
  double last = engine.platform().Now();
  for (long n = 0; opt.frames < 0 || n < opt.frames; ++n) {
    if (!opt.screenshot.empty() && n + 1 == opt.frames) engine.DrawThisFrame();
    const double start = engine.platform().Now();
    const bool running = engine.Frame(start - last);
    const double end = engine.platform().Now();
    last = start;
    if (opt.profile && running) {
      // The frame that quit has gone with its scene, and its texts with it.
      frameTimes.push_back(end - start);
      engine.platform().DrawRecorded(recorded);
      floorTimes.push_back(engine.platform().Now() - end);
    }
    if (!running) break;
    // A window without vsync would spin: leave the rest of a 1/120 s slice to others.
    if (!opt.headless && end - start < 1.0 / 120) engine.platform().Sleep(1.0 / 120 - (end - start));
  }
  engine.platform().RecordFrames(nullptr);
  int status = 0;
  if (!opt.screenshot.empty() && !engine.platform().SaveScreenshot(opt.screenshot)) {
    std::cerr << "chimera-chomp: could not save the screenshot " << opt.screenshot << " (see the log)\n";
    status = 1;
  }
  if (script.FailedScreenshots() > 0) {
    std::cerr << "chimera-chomp: " << script.FailedScreenshots() << " screenshot step(s) of the script not saved\n";
    status = 1;
  }
  if (opt.profile) {
    const FrameStats game = Stats(frameTimes), floor = Stats(floorTimes);
    std::printf("frame time median: game %.3f ms, the same pictures without the game %.3f ms (%.2fx)\n",
                game.median * 1000, floor.median * 1000, floor.median > 0 ? game.median / floor.median : 0.0);
    std::printf("frame time p99:    game %.3f ms, without the game %.3f ms\n", game.p99 * 1000, floor.p99 * 1000);
    std::printf("frame time max:    game %.3f ms, without the game %.3f ms (%zu frames each)\n", game.max * 1000,
                floor.max * 1000, frameTimes.size());
  }
  return status;
}

}  // namespace app
