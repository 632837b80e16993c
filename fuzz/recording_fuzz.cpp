// Device recordings (--device replay:FILE): any bytes are read into a recording or refused
// with a line number; an accepted recording has its times in order and its bytes in bounds.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/error.h"
#include "game/device/replay/device_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const game::DeviceRecording r = game::DeviceRecording::Read(in, "fuzz.jsonl");
    double last = 0;
    for (const game::RecordedEvent& e : r.events) {
      if (e.t < last || e.bytes.size() > game::DeviceRecording::kMaxBytes) std::abort();
      last = e.t;
    }
  } catch (const engine::InvalidOperationError& e) {
    if (std::string(e.what()).find(": line ") == std::string::npos) std::abort();
  }
  return 0;
}
