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
#include "engine/render/drawable.h"
#include "game/device/link/ble_backends.h"
#include "game/device/replay/device_recording.h"
#include "game/register_components.h"
#include "game/world/seeded_random.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

struct FrameStats {
  double median = 0, p99 = 0, max = 0;
};
FrameStats Stats(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
  return {at(0.5), at(0.99), v.back()};
}

// One run of the game, from the command line to its exit status. Its frame is one function
// that either loop calls: the desktop's own loop, or the browser's (which calls it once per
// animation frame, since a page must never run a loop of its own).
class GameRun {
 public:
  // Sets everything up; an exit status when the run ends before its first frame.
  std::optional<int> Begin(int argc, char** argv);
  // One frame; false once the run is over (quit, or --frames reached).
  bool Frame();
  // After the last frame: screenshots and the profile; the exit status.
  int End();

  ~GameRun() {
    // The scene's teardown still logs to the trace, through the sink; the sink goes after it.
    engine_.reset();
    engine::SetLogSink({});
  }

  bool Headless() const { return opt_.headless; }
  engine::Engine* engine() { return engine_.get(); }

 private:
  // The steps of Begin, in order; each gives an exit status when the run ends there.
  // The command line, --help and --version, and the folders the run needs.
  std::optional<int> ReadOptions(int argc, char** argv);
  // The platform (window or headless) and the engine on it.
  std::optional<int> MakeEngine();
  // --trace: the file, and the engine's trace and log sent to it.
  std::optional<int> OpenTrace();
  // The seed, the script's actions, --set, the device, the analytics, the script and the scene.
  std::optional<int> LoadGame();
  // What each frame does besides the game: the script's hooks, drawing, the profile.
  void PrepareFrames();

  Options opt_;
  // Declared before the engine: the engine's teardown still writes to it.
  TraceWriter trace_;
  std::unique_ptr<engine::Engine> engine_;
  ScriptActions actions_;
  std::unique_ptr<ScriptRunner> script_;
  // --profile: each frame of the game, then the same pictures drawn again without it.
  std::vector<double> frameTimes_, floorTimes_;
  engine::RecordedFrame recorded_;
  long frame_ = 0;
  double last_ = 0;
};

std::optional<int> GameRun::Begin(int argc, char** argv) {
  if (const std::optional<int> status = ReadOptions(argc, argv)) return status;
  if (!opt_.exportHistory.empty())
    return ExportHistory(AnalyticsStorePath(opt_.analytics, engine::SdlUserDataFolder()), opt_.exportHistory,
                         opt_.force);
  if (const std::optional<int> status = MakeEngine()) return status;
  if (const std::optional<int> status = OpenTrace()) return status;
  if (const std::optional<int> status = LoadGame()) return status;
  PrepareFrames();
  return std::nullopt;
}

std::optional<int> GameRun::ReadOptions(int argc, char** argv) {
  try {
    opt_ = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "chimera-chomp: " << e.message << "\n(see --help)\n";
    return 2;
  }
  if (opt_.help) {
    std::cout << HelpText();
    return 0;
  }
  if (opt_.version) {
    std::cout << "chimera-chomp " << CHOMP_VERSION << "\n";
    return 0;
  }
  // Found from the executable, not from where it was built, so a copied folder runs anywhere.
  if (opt_.assets.empty()) {
    const std::string beside = engine::SdlExecutableFolder();
    opt_.assets = engine::PathText((beside.empty() ? std::filesystem::path(".") : engine::FilePath(beside)) / "assets");
  }
  if (const std::string error = CheckFolders(opt_); !error.empty()) {
    std::cerr << "chimera-chomp: " << error << "\n";
    return 1;
  }
  return std::nullopt;
}

std::optional<int> GameRun::MakeEngine() {
  engine::SdlPlatformOptions popt;
  popt.headless = opt_.headless;
  popt.fixedFrameLength = opt_.dt;
  popt.width = opt_.width;
  popt.height = opt_.height;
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
  config.assetRoot = opt_.assets;
  config.fixedFrameLength = opt_.dt;
  config.settingsPath = opt_.settings;
  engine_ = std::make_unique<engine::Engine>(config, std::move(platform), registry);
  return std::nullopt;
}

std::optional<int> GameRun::OpenTrace() {
  if (opt_.trace.empty()) return std::nullopt;
  if (!trace_.Open(opt_.trace)) {
    std::cerr << "chimera-chomp: cannot write the trace file " << opt_.trace << "\n";
    return 1;
  }
  // The engine itself, not engine_: the sinks still run while engine_ is being reset.
  engine::Engine* e = engine_.get();
  e->traceSink = [this, e](const char* type, std::span<const engine::TraceField> fields) {
    trace_.Write(e->time().frameCount, type, fields);
  };
  engine::SetLogSink([e](std::string_view line) { e->Trace("log", {{"line", std::string(line)}}); });
  return std::nullopt;
}

std::optional<int> GameRun::LoadGame() {
  engine::Engine& engine = *engine_;
  if (opt_.seeded) game::SeededRandom::shared().Reseed(opt_.seed);

  AddDeviceScriptActions(actions_);
  AddUiScriptActions(actions_);
  script_ = std::make_unique<ScriptRunner>(actions_);
  try {
    for (const std::string& s : opt_.sets) engine.overrides.push_back(engine::SettingOverride::Parse(s));
    InstallDeviceBackend(engine, opt_.device);
    if (!opt_.recordDevice.empty())
      game::BleBackends::Of(engine).SetRecorder(std::make_shared<game::DeviceRecorder>(opt_.recordDevice));
    InstallAnalyticsService(engine, opt_.analytics, opt_.headless);
    if (!opt_.script.empty()) script_->Load(opt_.script, engine);
    engine.LoadScene(opt_.scene);
  } catch (const std::exception& e) {
    std::cerr << "chimera-chomp: " << e.what() << "\n";
    return 1;
  }
  return std::nullopt;
}

void GameRun::PrepareFrames() {
  engine::Engine& engine = *engine_;
  engine.beforeUpdateHook = [this](long frame) { script_->BeforeUpdate(*engine_, frame); };
  engine.afterRenderHook = [this](long) { script_->AfterRender(*engine_); };

  // Headless, only what is looked at is drawn: the script's screenshot frames and the last one.
  engine.drawEveryFrame = !opt_.headless || opt_.draw || opt_.profile;
  engine.drawFinalFrame = !opt_.screenshot.empty();
  if (opt_.profile) {
    const std::size_t n = static_cast<std::size_t>(std::min(opt_.frames < 0 ? 3600L : opt_.frames, 1L << 20));
    frameTimes_.reserve(n);
    floorTimes_.reserve(n);
    recorded_.quads.reserve(1024);
    engine.platform().RecordFrames(&recorded_);
  }
  last_ = engine.platform().Now();
}

bool GameRun::Frame() {
  if (opt_.frames >= 0 && frame_ >= opt_.frames) return false;
  ++frame_;
  engine::Engine& engine = *engine_;
  if (!opt_.screenshot.empty() && frame_ == opt_.frames) engine.DrawThisFrame();
  const double start = engine.platform().Now();
  const bool running = engine.Frame(start - last_);
  const double end = engine.platform().Now();
  last_ = start;
  if (opt_.profile && running) {
    // The frame that quit has gone with its scene, and its texts with it.
    frameTimes_.push_back(end - start);
    engine.platform().DrawRecorded(recorded_);
    floorTimes_.push_back(engine.platform().Now() - end);
  }
  if (!running) return false;
  // A window without vsync would spin: leave the rest of a 1/120 s slice to others (a
  // browser paces its frames itself, and its platform never sleeps).
  if (!opt_.headless && end - start < 1.0 / 120) engine.platform().Sleep(1.0 / 120 - (end - start));
  return opt_.frames < 0 || frame_ < opt_.frames;
}

int GameRun::End() {
  engine::Engine& engine = *engine_;
  engine.platform().RecordFrames(nullptr);
  int status = 0;
  if (!opt_.screenshot.empty() && !engine.platform().SaveScreenshot(opt_.screenshot)) {
    std::cerr << "chimera-chomp: could not save the screenshot " << opt_.screenshot << " (see the log)\n";
    status = 1;
  }
  if (script_->FailedScreenshots() > 0) {
    std::cerr << "chimera-chomp: " << script_->FailedScreenshots() << " screenshot step(s) of the script not saved\n";
    status = 1;
  }
  if (opt_.profile) {
    const FrameStats game = Stats(frameTimes_), floor = Stats(floorTimes_);
    std::printf("frame time median: game %.3f ms, the same pictures without the game %.3f ms (%.2fx)\n",
                game.median * 1000, floor.median * 1000, floor.median > 0 ? game.median / floor.median : 0.0);
    std::printf("frame time p99:    game %.3f ms, without the game %.3f ms\n", game.p99 * 1000, floor.p99 * 1000);
    std::printf("frame time max:    game %.3f ms, without the game %.3f ms (%zu frames each)\n", game.max * 1000,
                floor.max * 1000, frameTimes_.size());
  }
  return status;
}

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {

GameRun* running = nullptr;  // the page's run, for the page's questions below

void BrowserFrame(void* arg) {
  auto* run = static_cast<GameRun*>(arg);
  if (run->Frame()) return;
  emscripten_cancel_main_loop();
  running = nullptr;
  const int status = run->End();
  delete run;
  // The page says that the game has ended (a browser tab cannot be closed by its page).
  EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, status);
}

}  // namespace

// A hidden page gets no animation frames, so the browser's loop stops there; the page calls
// this from a slow timer instead (system_web.js), so the game still goes to the background
// and lets the device go, and its waits go on. The loop's next animation frame on the return
// takes over again.
extern "C" EMSCRIPTEN_KEEPALIVE void chomp_hidden_frame() {
  if (running) BrowserFrame(running);
}

// For the page and its test: where a control of the game is, so a real touch can reach it.
// Writes x, y, width, height over the frame (0..1 from the top-left) into `box`; 0 when
// there is no such usable control.
extern "C" EMSCRIPTEN_KEEPALIVE int chomp_control_on_frame(const char* path, float* box) {
  if (!running || !path || !box || !running->engine()) return 0;
  const std::optional<ControlBox> b = ControlOnFrame(*running->engine(), path);
  if (!b) return 0;
  box[0] = b->x;
  box[1] = b->y;
  box[2] = b->width;
  box[3] = b->height;
  return 1;
}

int RunGame(int argc, char** argv) {
  auto* run = new GameRun;
  if (const std::optional<int> status = run->Begin(argc, argv)) {
    delete run;
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, *status);
    return *status;
  }
  running = run;
  // Returns at once; the browser calls the frame from now on, and the run ends in it.
  emscripten_set_main_loop_arg(BrowserFrame, run, 0, 0);
  return 0;
}

#else

int RunGame(int argc, char** argv) {
  GameRun run;
  if (const std::optional<int> status = run.Begin(argc, argv)) return *status;
  while (run.Frame()) {
  }
  return run.End();
}

#endif

}  // namespace app
