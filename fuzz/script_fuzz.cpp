// Script files: checked when loaded, then run against the game's scene for a few frames.
#include <cstdint>

#include "game_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::GameRun run;
  run.Write(run.Path("script.json"), data, size);
  run.Run({"--script", run.Path("script.json").string(), "--frames", "6"});
  return 0;
}
