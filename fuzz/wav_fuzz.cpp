// WAV headers: the length read from any file is a finite number of seconds, or negative
// when the file is no WAV file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/sound_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("chomp-wav-fuzz-" + std::to_string(::getpid()) + ".wav")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const double seconds = engine::SoundClip::WavLength(path);
  if (std::isnan(seconds) || std::isinf(seconds)) std::abort();
  return 0;
}
