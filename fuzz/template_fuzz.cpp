// Template files: the input takes the place of a creature template of the game's scene,
// which is loaded and stepped for a few frames.
#include <cstdint>

#include "game_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::GameRun run;
  run.Write(run.assets() / "templates" / "creatures" / "long_none_blue.json", data, size);
  run.Run({"--frames", "4"});
  return 0;
}
