#pragma once
// Runs the built game headless with a script and reads its trace.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / ("chomp-run-" + std::to_string(::getpid()) + "-" + name)) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~HeadlessRun() {
    if (!std::getenv("CHOMP_KEEP_RUNS")) std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& file) const { return (dir_ / file).string(); }

  // Runs start past the menu (it pauses the first frame), unless a test is about the menu.
  bool showMenu = false;
  void Script(const std::string& json) { std::ofstream(Path("script.json")) << json; }

  // Runs the game with --headless, --dt 1/60, the script, the trace and a private settings file.
  int Run(std::vector<std::string> args) {
    std::string cmd = std::string("cd '") + dir_.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                      CHOMP_GAME_EXE + "' --headless --dt 0.0166666667 --trace trace.jsonl --settings settings.json";
    if (std::filesystem::exists(Path("script.json"))) cmd += " --script script.json";
    if (!showMenu) cmd += " --set 'Menu/Menu.showOnStart=false'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " > stdout.txt 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    Load();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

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
