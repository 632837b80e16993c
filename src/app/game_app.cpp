#include "app/game_app.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics_choice.h"
#include "app/device_choice.h"
#include "app/script_runner.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"

#ifndef CHOMP_ASSET_DIR
#define CHOMP_ASSET_DIR "assets"
#endif
#ifndef CHOMP_VERSION
#define CHOMP_VERSION "0"
#endif

namespace app {

namespace {

const char* const kUsage = R"(Usage: chimera-chomp [options]

Plays Chimera Chomp in a window, or headless for tests and measurements.

  --headless             no window and no audio device; frames are --dt long
  --frames N             stop after N frames (headless default: 60)
  --dt SECONDS           fixed frame length (headless default: 1/60)
  --scene FILE           scene file under the assets folder (default: scenes/game.json)
  --assets DIR           the assets folder (default: the source tree's assets/)
  --set OBJ/Comp.f=JSON  override a declared setting of a component; repeatable
  --settings FILE        the settings store's file (default: the per-user folder's)
  --device KIND          sim | bluez | bridge:PATH | none (default: the platform's)
  --analytics KIND       store | store:PATH | trace | none (default: store; headless: trace)
  --export-history FILE  write every run of the history as CSV to FILE, then exit
  --script FILE          timed input: {"steps": [{"frame": N, "press": "Space"}, ...]}
  --trace FILE           one JSON object a line for what happened, by frame
  --screenshot FILE      save the last frame as PNG
  --seed N               seed the shared random source (creature picks, spawn times)
  --profile              print the median frame time of the scene and of an empty scene
  --help, --version
)";

struct Options {
  bool headless = false;
  long frames = -1;
  double dt = 0;
  std::string scene = "scenes/game.json";
  std::string assets = CHOMP_ASSET_DIR;
  std::vector<std::string> sets;
  std::string settings;
  std::string device;
  std::string analytics;
  std::string exportHistory;
  std::string script;
  std::string trace;
  bool seeded = false;
  std::int32_t seed = 0;
  std::string screenshot;
  bool profile = false;
};

struct UsageError {
  std::string message;
};

Options Parse(int argc, char** argv, bool& exitNow) {
  Options o;
  exitNow = false;
  auto value = [&](int& i, const std::string& flag) -> std::string {
    if (i + 1 >= argc) throw UsageError{flag + " needs a value"};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      exitNow = true;
      return o;
    } else if (a == "--version") {
      std::cout << "chimera-chomp " << CHOMP_VERSION << "\n";
      exitNow = true;
      return o;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      const std::string v = value(i, a);
      char* end = nullptr;
      o.frames = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || o.frames < 0) throw UsageError{"--frames needs a whole number, not \"" + v + "\""};
    } else if (a == "--dt") {
      const std::string v = value(i, a);
      char* end = nullptr;
      o.dt = std::strtod(v.c_str(), &end);
      if (v.empty() || *end || !(o.dt > 0) || o.dt > 1)
        throw UsageError{"--dt needs a frame length in seconds (above 0, at most 1), not \"" + v + "\""};
    } else if (a == "--scene") {
      o.scene = value(i, a);
    } else if (a == "--assets") {
      o.assets = value(i, a);
    } else if (a == "--set") {
      o.sets.push_back(value(i, a));
    } else if (a == "--settings") {
      o.settings = value(i, a);
    } else if (a == "--device") {
      o.device = value(i, a);
    } else if (a == "--analytics") {
      o.analytics = value(i, a);
    } else if (a == "--export-history") {
      o.exportHistory = value(i, a);
    } else if (a == "--script") {
      o.script = value(i, a);
    } else if (a == "--trace") {
      o.trace = value(i, a);
    } else if (a == "--screenshot") {
      o.screenshot = value(i, a);
    } else if (a == "--seed") {
      const std::string v = value(i, a);
      char* end = nullptr;
      const long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end || n < INT32_MIN || n > INT32_MAX)
        throw UsageError{"--seed needs a whole number (32-bit), not \"" + v + "\""};
      o.seeded = true;
      o.seed = static_cast<std::int32_t>(n);
    } else if (a == "--profile") {
      o.profile = true;
    } else {
      throw UsageError{"unknown option \"" + a + "\""};
    }
  }
  if (o.headless && o.dt == 0) o.dt = 1.0 / 60.0;
  if (o.headless && o.frames < 0) o.frames = 60;
  return o;
}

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

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int RunGame(int argc, char** argv) {
  Options opt;
  try {
    bool exitNow = false;
    opt = Parse(argc, argv, exitNow);
    if (exitNow) return 0;
  } catch (const UsageError& e) {
    std::cerr << "chimera-chomp: " << e.message << "\n(see --help)\n";
    return 2;
  }

  if (!opt.exportHistory.empty())
    return ExportHistory(AnalyticsStorePath(opt.analytics, engine::SdlUserDataFolder()), opt.exportHistory);

  engine::SdlPlatformOptions popt;
  popt.headless = opt.headless;
  popt.fixedFrameLength = opt.dt;
  std::unique_ptr<engine::Platform> platform;
  try {
    platform = engine::CreateSdlPlatform(popt);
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
  ScriptRunner script(actions);
  try {
    for (const std::string& s : opt.sets) engine.overrides.push_back(engine::SettingOverride::Parse(s));
    InstallDeviceBackend(engine, opt.device);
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
  if (opt.profile && opt.frames > 0) frameTimes.reserve(static_cast<std::size_t>(opt.frames));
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
  if (!opt.screenshot.empty() && !engine.platform().SaveScreenshot(opt.screenshot)) {
    std::cerr << "chimera-chomp: could not save the screenshot " << opt.screenshot << "\n";
  }
  if (opt.profile) {
    // The same program with nothing in the scene, for the floor of a frame.
    std::vector<double> empty;
    const std::size_t n = std::max<std::size_t>(frameTimes.size(), 1);
    empty.reserve(n);
    if (!engine.Quitted()) {
      engine.beforeUpdateHook = nullptr;
      engine.afterRenderHook = nullptr;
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
  return 0;
}

}  // namespace app
