// The built game as a player or a test runs it, each figure beside its own floor measured
// in the same run:
//   - 36,000 frames (10 minutes of play) headless with creatures and the virtual device
//     streaming and squeezed: wall time and times real time, against the empty scene's run;
//   - a game frame against the same pictures drawn without the game (--profile), headless
//     and, when xvfb-run is there, in a window under Xvfb with SDL's software renderer;
//   - start-up (a one-frame headless run, start to exit), peak memory and the shared
//     libraries loaded, against the smallest SDL program that shows a frame.
// Medians of several runs where a run is short. Arguments of the benchmark harness are ignored.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  double seconds = 0;
  long peakKiB = 0;
  std::string out;
};

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("chomp-game-run-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Runs `args` with `env` added, stdout and stderr to files; wall time and peak resident memory.
Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string outPath = (Dir() / "out.txt").string(), errPath = (Dir() / "err.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Outcome o;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&files);
    return o;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&files);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.peakKiB = usage.ru_maxrss;
  std::ifstream in(outPath);
  std::stringstream s;
  s << in.rdbuf();
  o.out = s.str();
  return o;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string Script(long frames) {
  // The tutorial ends at once; then a squeeze every 3 s and a key jump now and then.
  std::string steps = R"({"frame": 1, "squeeze": 12000}, {"frame": 5, "press": "Tab"})";
  for (long f = 300; f + 20 < frames; f += 180) {
    steps += R"(, {"frame": )" + std::to_string(f) + R"(, "squeeze": 42000}, {"frame": )" + std::to_string(f + 20) +
             R"(, "squeeze": 12000})";
    if (f % 900 == 120) steps += R"(, {"frame": )" + std::to_string(f + 90) + R"(, "press": "Space"})";
  }
  const fs::path path = Dir() / ("script-" + std::to_string(frames) + ".json");
  std::ofstream(path) << R"({"steps": [)" << steps << "]}";
  return path.string();
}

std::vector<std::string> GameArgs(long frames, bool game) {
  std::vector<std::string> a = {CHOMP_GAME_EXE, "--frames", std::to_string(frames), "--device", "sim", "--seed", "1",
                                "--settings", (Dir() / "settings.json").string(), "--script", Script(frames)};
  if (game) {
    // Lives enough that no run ends: creatures walk, are eaten and hit throughout.
    a.insert(a.end(), {"--set", "Menu/Menu.showOnStart=false", "--set", "GameState/GameState.maxLives=1000000"});
  } else {
    a.insert(a.end(), {"--scene", "scenes/empty.json"});
  }
  return a;
}

void LongRun() {
  constexpr long kFrames = 36'000;
  auto args = [&](bool game) {
    auto a = GameArgs(kFrames, game);
    a.insert(a.begin() + 1, "--headless");
    return a;
  };
  const Outcome floor = Run(args(false));
  const Outcome game = Run(args(true));
  const double played = static_cast<double>(kFrames) / 60.0;
  std::printf("36,000 frames headless (10 minutes of play), the virtual device streaming:\n");
  std::printf("  the game:        %.3f s wall (%.0fx real time), exit %d\n", game.seconds, played / game.seconds,
              game.status);
  std::printf("  the empty scene: %.3f s wall (%.0fx real time)\n", floor.seconds, played / floor.seconds);
  std::printf("  ratio to the floor: %.2fx\n", game.seconds / floor.seconds);
}

// The --profile lines: game and floor medians, p99 and max.
void Profile(const char* where, std::vector<std::string> args, const std::vector<std::string>& env) {
  const Outcome o = Run(args, env);
  std::smatch m;
  const std::regex median(R"(median: game ([0-9.]+) ms, the same pictures without the game ([0-9.]+) ms)");
  const std::regex p99(R"(p99: +game ([0-9.]+) ms, without the game ([0-9.]+) ms)");
  const std::regex max(R"(max: +game ([0-9.]+) ms, without the game ([0-9.]+) ms)");
  if (o.status != 0 || !std::regex_search(o.out, m, median)) {
    std::printf("  %s: the profile did not run (exit %d)\n", where, o.status);
    return;
  }
  const double g = std::stod(m[1]), f = std::stod(m[2]);
  std::printf("  %-34s median %.3f ms against %.3f ms: %.2fx", where, g, f, f > 0 ? g / f : 0.0);
  if (std::regex_search(o.out, m, p99)) std::printf("; p99 %s / %s ms", m[1].str().c_str(), m[2].str().c_str());
  if (std::regex_search(o.out, m, max)) std::printf("; max %s / %s ms", m[1].str().c_str(), m[2].str().c_str());
  std::printf("\n");
}

void FrameAgainstFloor() {
  std::printf("a game frame against the same pictures drawn without the game (--profile):\n");
  auto headless = GameArgs(3600, true);
  headless.insert(headless.begin() + 1, {"--headless", "--profile"});
  Profile("headless, software renderer:", headless, {});
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    std::printf("  in a window: xvfb-run is not installed\n");
    return;
  }
  auto window = GameArgs(1800, true);
  window.insert(window.begin() + 1, "--profile");
  window.insert(window.begin(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"});
  Profile("window under Xvfb, software renderer:", window,
          {"SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy", "SDL_FRAMEBUFFER_ACCELERATION=0"});
}

int SharedLibraries(const std::string& exe) {
  const Outcome o = Run({exe}, {"LD_TRACE_LOADED_OBJECTS=1"});
  return static_cast<int>(std::count(o.out.begin(), o.out.end(), '\n'));
}

void StartUp() {
  constexpr int kRuns = 9;
  const std::vector<std::string> game = {CHOMP_GAME_EXE, "--headless", "--frames", "1", "--device", "none",
                                         "--settings", (Dir() / "settings.json").string()};
  std::vector<double> gameTimes, floorTimes;
  long gamePeak = 0, floorPeak = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Outcome f = Run({CHOMP_SMALLEST_SDL_EXE});
    const Outcome g = Run(game);
    floorTimes.push_back(f.seconds);
    gameTimes.push_back(g.seconds);
    floorPeak = std::max(floorPeak, f.peakKiB);
    gamePeak = std::max(gamePeak, g.peakKiB);
  }
  const double gt = Median(gameTimes), ft = Median(floorTimes);
  std::printf("start-up, one frame headless, start to exit (median of %d):\n", kRuns);
  std::printf("  the game:                %.1f ms, peak %.1f MiB, %d shared libraries\n", gt * 1000,
              static_cast<double>(gamePeak) / 1024, SharedLibraries(CHOMP_GAME_EXE));
  std::printf("  the smallest SDL program: %.1f ms, peak %.1f MiB, %d shared libraries\n", ft * 1000,
              static_cast<double>(floorPeak) / 1024, SharedLibraries(CHOMP_SMALLEST_SDL_EXE));
  std::printf("  ratio to the floor: %.2fx; memory above it: %+.1f MiB\n", gt / ft,
              static_cast<double>(gamePeak - floorPeak) / 1024);
}

}  // namespace

int main() {
  LongRun();
  FrameAgainstFloor();
  StartUp();
  fs::remove_all(Dir());
  return 0;
}
