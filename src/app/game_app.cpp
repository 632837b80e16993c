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
#include "engine/core/file_path.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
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
  if (!fs::is_directory(engine::FilePath(opt.assets), ec))
    return "the assets folder \"" + opt.assets + "\" does not exist (--assets)";
  const fs::path fonts = engine::FilePath(opt.assets) / "fonts";
  if (!fs::is_directory(fonts, ec))
    return "no fonts folder: searched \"" + engine::PathText(fonts) + "\" (the game's text is drawn with its fonts)";
  if (!opt.screenshot.empty()) {
    const fs::path folder = engine::FilePath(opt.screenshot).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
      return "--screenshot " + opt.screenshot + ": the folder \"" + engine::PathText(folder) + "\" does not exist";
  }
  return {};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
  // Found from the executable, not from where it was built, so a copied folder runs anywhere.
  if (opt.assets.empty()) {
    const std::string beside = engine::SdlExecutableFolder();
    opt.assets = engine::PathText((beside.empty() ? std::filesystem::path(".") : engine::FilePath(beside)) / "assets");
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

  std::vector<double> frameTimes;
  if (opt.profile && opt.frames > 0) frameTimes.reserve(static_cast<std::size_t>(std::min(opt.frames, 1L << 20)));
  double last = engine.platform().Now();
  for (long n = 0; opt.frames < 0 || n < opt.frames; ++n) {
    const double start = engine.platform().Now();
    const bool running = engine.Frame(start - last);
    const double end = engine.platform().Now();
    if (opt.profile) frameTimes.push_back(end - start);
    last = start;
    if (!running) break;
    // A window without vsync would spin: leave the rest of a 1/120 s slice to others.
    if (!opt.headless && end - start < 1.0 / 120) engine.platform().Sleep(1.0 / 120 - (end - start));
  }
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
    // The same program with nothing in the scene, for the floor of a frame.
    std::vector<double> empty;
    const std::size_t n = std::max<std::size_t>(frameTimes.size(), 1);
    empty.reserve(n);
    if (!engine.Quitted()) {
      engine.beforeUpdateHook = nullptr;
      engine.afterRenderHook = nullptr;
      // The --set changes name the game's objects; the empty scene has none of them.
      engine.overrides.clear();
      engine.LoadScene("scenes/empty.json");
      for (std::size_t i = 0; i < n; ++i) {
        const double start = engine.platform().Now();
        engine.Frame(0);
        empty.push_back(engine.platform().Now() - start);
      }
    }
    std::printf("frame time median: scene %.3f ms, empty scene %.3f ms (%zu frames each)\n",
                Median(frameTimes) * 1000, Median(empty) * 1000, frameTimes.size());
  }
  return status;
}

}  // namespace app
