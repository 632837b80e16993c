#pragma once
// Runs the built game headless with a script and reads its trace.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/portable.h"

namespace testing_support {

class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / ("chomp-run-" + std::to_string(ProcessId()) + "-" + name)) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~HeadlessRun() {
    std::error_code ec;  // a destructor does not throw
    if (!std::getenv("CHOMP_KEEP_RUNS")) std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& file) const { return (dir_ / file).string(); }

  // Runs start past the menu (it pauses the first frame), unless a test is about the menu.
  bool showMenu = false;
  void Script(const std::string& json) { std::ofstream(Path("script.json")) << json; }

  // Variables to set for the game, or to remove (nullopt).
  using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // Runs the game with --headless, --dt 1/60, the script, the trace and a private settings file.
  int Run(std::vector<std::string> args) {
    return Launch({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, {"--headless", "--dt", "0.0166666667"},
                  args);
  }
  // The same without --headless and --dt, in the environment `env`.
  int RunWindowed(const Environment& env, std::vector<std::string> args) { return Launch(env, {}, args); }

  std::string Stderr() const { return Read("stderr.txt"); }
  std::string Stdout() const { return Read("stdout.txt"); }
  const std::vector<nlohmann::json>& Trace() const { return trace_; }

  std::vector<nlohmann::json> OfType(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (auto& r : trace_)
      if (r.value("type", "") == type) out.push_back(r);
    return out;
  }
  // Records of a type with a name and value, optionally within frames [from, to].
  std::vector<nlohmann::json> Find(const std::string& type, const std::string& name, const nlohmann::json& value,
                                   long from = 0, long to = -1) const {
    std::vector<nlohmann::json> out;
    for (auto& r : trace_) {
      if (r.value("type", "") != type || r.value("name", "") != name || r["value"] != value) continue;
      const long f = r.value("frame", 0L);
      if (f < from || (to >= 0 && f > to)) continue;
      out.push_back(r);
    }
    return out;
  }

 private:
  int Launch(const Environment& env, std::vector<std::string> mode, const std::vector<std::string>& args) {
    const std::optional<std::string> exe = GetEnv("CHOMP_GAME_EXE");  // another build of the game, to compare
    Process p;
    p.program = exe ? *exe : CHOMP_GAME_EXE;
    p.folder = dir_;
    p.env = env;
    p.out = dir_ / "stdout.txt";
    p.err = dir_ / "stderr.txt";
    p.args = std::move(mode);
    for (const char* a : {"--trace", "trace.jsonl", "--settings", "settings.json"}) p.args.push_back(a);
    if (std::filesystem::exists(Path("script.json"))) p.args.insert(p.args.end(), {"--script", "script.json"});
    if (!showMenu) p.args.insert(p.args.end(), {"--set", "Menu/Menu.showOnStart=false"});
    p.args.insert(p.args.end(), args.begin(), args.end());
    const int status = RunProcess(p);
    Load();
    return status;
  }

  std::string Read(const std::string& file) const {
    std::ifstream in(Path(file));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Load() {
    trace_.clear();
    std::ifstream in(Path("trace.jsonl"));
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) trace_.push_back(nlohmann::json::parse(line));
  }

  std::filesystem::path dir_;
  std::vector<nlohmann::json> trace_;
};

}  // namespace testing_support
