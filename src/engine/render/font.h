#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

class AssetCache;

// A TrueType font file, opened at each pixel size that is asked for.
class Font {
 public:
  // `path` is under the asset root; throws InvalidOperationError when the file is no usable font.
  static std::shared_ptr<Font> Load(AssetCache& cache, const std::string& path);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const { return path_; }
  // Width and height in pixels of `text` at `size` pixels; lines are split at '\n' and
  // the width is that of the widest line.
  Vec2 Measure(const std::string& text, int size) const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  Font(std::string path, std::unique_ptr<Impl> impl);
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
