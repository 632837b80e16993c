#pragma once
#include <memory>
#include <string>

namespace engine {

class AssetCache;

// A sound file (WAV or OGG) ready for the audio device. Without a device the file is
// still checked and, for WAV, its length read, so silent runs behave like heard ones.
class SoundClip {
 public:
  // `path` is under the asset root; throws InvalidOperationError when the file cannot be used.
  static std::shared_ptr<SoundClip> Load(AssetCache& cache, const std::string& path);
  SoundClip(std::string path, std::shared_ptr<void> sound, double length)
      : path_(std::move(path)), sound_(std::move(sound)), length_(length) {}

  const std::string& path() const { return path_; }
  // The device's sound; null without a device.
  const std::shared_ptr<void>& sound() const { return sound_; }
  // Seconds; 0 when not known (OGG without a device).
  double length() const { return length_; }

  // The length of a WAV file in seconds, or a negative number when it is no WAV file.
  static double WavLength(const std::string& fullPath);

 private:
  std::string path_;
  std::shared_ptr<void> sound_;
  double length_;
};

}  // namespace engine
