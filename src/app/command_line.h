#pragma once
// The executable's options: one table, from which both parsing and --help come.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  long frames = -1;  // -1: until the window closes (headless: 60)
  double dt = 0;     // 0: real frame lengths (headless: 1/60)
  std::string scene = "scenes/game.json";
  std::string assets;
  std::vector<std::string> sets;
  std::string settings;
  std::string device;
  std::string recordDevice;
  std::string analytics;      // empty: the store (headless: the trace)
  std::string exportHistory;  // set: write the history as CSV and exit
  bool force = false;         // --export-history may write over a file that is not its CSV
  std::string script;
  std::string trace;
  bool seeded = false;
  std::int32_t seed = 0;
  std::string screenshot;
  int width = 1280;  // the frame's size in pixels; the interface scales to it
  int height = 720;
  bool draw = false;
  bool profile = false;
  bool help = false;
  bool version = false;
};

// A command line the game cannot run with; the message names the option.
struct UsageError {
  std::string message;
};

// Fills Options from argv (`--name VALUE` or `--name=VALUE`); throws UsageError.
// Headless defaults (frames, dt) are applied after every option is read.
Options ParseCommandLine(int argc, const char* const* argv);

// The text --help prints, made from the option table.
std::string HelpText();

}  // namespace app
