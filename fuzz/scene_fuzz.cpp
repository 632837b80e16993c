// Scene files: loaded as the game's scene and stepped for a few frames.
#include <cstdint>

#include "game_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::GameRun run;
  run.Write(run.assets() / "scenes" / "fuzz.json", data, size);
  run.Run({"--scene", "scenes/fuzz.json", "--frames", "4"});
  return 0;
}
