#include "engine/scene/asset_cache.h"

#include <filesystem>

#include "engine/core/error.h"

namespace engine {
namespace fs = std::filesystem;

std::string AssetCache::Normalize(const std::string& path) const {
  fs::path p = fs::path(path).lexically_normal();
  if (p.is_absolute() || p.has_root_path()) {
    // An absolute path is taken only when it names a file under the root.
    fs::path root = fs::absolute(root_.empty() ? fs::path(".") : fs::path(root_)).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();  // "assets/" names the same folder as "assets"
    p = p.lexically_relative(root);
  }
  const auto first = p.begin();
  if (p.empty() || first == p.end() || *first == ".." || p.has_root_path())
    throw InvalidOperationError(path + ": the path lies outside the assets folder");
  return p.generic_string();
}

std::string AssetCache::FullPath(const std::string& path) const {
  const std::string normal = Normalize(path);
  if (root_.empty()) return normal;
  return (fs::path(root_) / normal).string();
}

}  // namespace engine
