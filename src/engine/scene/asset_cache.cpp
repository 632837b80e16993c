#include "engine/scene/asset_cache.h"

namespace engine {

std::string AssetCache::FullPath(const std::string& path) const {
  if (path.empty() || path[0] == '/' || root_.empty()) return path;
  if (root_.back() == '/') return root_ + path;
  return root_ + "/" + path;
}

}  // namespace engine
