#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetCache;

// An image (PNG) for sprite renderers and interface images. The pixels are kept, and
// a texture is made for a renderer the first time that renderer draws the sprite, so
// sprites load the same with or without a window.
class Sprite {
 public:
  // Larger images are refused before they are decoded (the largest is 64 MB of pixels).
  static constexpr std::uint32_t kMaxSide = 8192;
  static constexpr std::uint64_t kMaxPixels = 4096 * 4096;

  // `path` is under the asset root; throws InvalidOperationError when the image cannot be
  // read, is not a PNG, or is larger than the limits.
  static std::shared_ptr<Sprite> Load(AssetCache& cache, const std::string& path);
  // A sprite from 8-bit RGBA pixels, row by row from the top (generated images, tests).
  static std::shared_ptr<Sprite> FromPixels(int width, int height, const std::vector<std::uint8_t>& rgba,
                                            std::string name = "");

  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  Sprite(std::string path, std::unique_ptr<Impl> impl, int width, int height);
  std::string path_;
  std::unique_ptr<Impl> impl_;
  int width_;
  int height_;
};

}  // namespace engine
