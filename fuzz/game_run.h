#pragma once
// Runs the whole game in this process, headless, over a private copy of the asset folder
// into which a fuzz target writes the file it fuzzes. The game's own checks are the point:
// a refused file (exit status 1) is a good answer; a crash or a sanitizer report is not.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace fuzzing {

class GameRun {
 public:
  // A copy of the real assets (a link that leads out of an assets folder is refused).
  GameRun()
      : dir_(std::filesystem::temp_directory_path() / ("chomp-fuzz-" + std::to_string(::getpid()))) {
    namespace fs = std::filesystem;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::remove_all(dir_);
    fs::create_directories(assets());
    for (const auto& entry : fs::directory_iterator(CHOMP_ASSET_DIR))
      fs::copy(entry.path(), assets() / entry.path().filename(), fs::copy_options::recursive);
  }
  ~GameRun() { std::filesystem::remove_all(dir_); }

  std::filesystem::path assets() const { return dir_ / "assets"; }
  std::filesystem::path Path(const std::string& file) const { return dir_ / file; }

  void Write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  // The game with these options after --headless, the private assets and settings, no device.
  int Run(std::vector<std::string> options) const {
    std::vector<std::string> args = {"chimera-chomp", "--headless",  "--assets", assets().string(),
                                     "--settings",    Path("settings.json").string(), "--device", "none",
                                     "--seed",        "1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = app::RunGame(static_cast<int>(args.size()), argv.data());
    // 0: ran; 1: refused the file before starting. Anything else is a fault of ours.
    if (status != 0 && status != 1) std::abort();
    return status;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace fuzzing
