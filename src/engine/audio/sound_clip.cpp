/*
 * Turns an asset path into a clip and works out a WAV file's length from its chunk headers. Load
 * first checks that the file opens, then measures it, then has the audio device load it; with no
 * device, the measurement or the file name decides whether it is accepted. Load throws on failure,
 * while WavLength returns -1.
 */
#include "engine/audio/sound_clip.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/core/error.h"
#include "engine/core/file_path.h"
#include "engine/engine.h"

namespace engine {
namespace {
// Little-endian; each byte is widened before shifting, so a high top byte cannot overflow a signed
// int.
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
}  // namespace

double SoundClip::WavLength(const std::string& fullPath) {
  std::ifstream in(FilePath(fullPath), std::ios::binary);
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), 12)) return -1;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return -1;
  std::uint32_t byteRate = 0;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    const std::uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
      byteRate = U32(fmt + 8);
      // Skips what follows the 16 bytes read: a size of 18 leaves 2.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // No samples are read: a size of 176400 at 88200 bytes per second gives 2.0. Data ahead of
      // "fmt " gives -1.
      return byteRate > 0 ? static_cast<double>(size) / byteRate : -1;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);  // chunks are padded to even sizes
    }
  }
  return -1;
}

std::shared_ptr<SoundClip> SoundClip::Load(AssetCache& cache, const std::string& path) {
  const std::string full = cache.FullPath(path);
  if (!std::ifstream(FilePath(full), std::ios::binary))
    throw InvalidOperationError("Cannot load sound: " + path + " (" + MissingFileReason(full) + ")");
  const double wav = WavLength(full);
  Audio& audio = cache.engine().platform().audio();
  std::shared_ptr<void> sound;
  if (audio.Available()) {
    sound = audio.LoadSound(full);
    if (!sound) throw InvalidOperationError("Cannot load sound: " + path);
  } else if (wav < 0 && !path.ends_with(".ogg") && !path.ends_with(".OGG")) {
    // Without a device, OGG is accepted by name alone.
    throw InvalidOperationError("Cannot load sound: " + path + " (neither WAV nor OGG)");
  }
  return std::make_shared<SoundClip>(path, std::move(sound), wav > 0 ? wav : 0);
}

}  // namespace engine
