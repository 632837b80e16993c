#include "engine/scene/asset_cache.h"

#include <filesystem>

namespace engine {

std::string AssetCache::FullPath(const std::string& path) const {
  if (path.empty() || path[0] == '/' || root_.empty()) return path;
  if (root_.back() == '/') return root_ + path;
  return root_ + "/" + path;
}

std::string MissingFileReason(const std::string& fullPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path folder = fs::path(fullPath).parent_path();
  if (folder.empty()) folder = ".";
  const fs::path shown = fs::absolute(folder, ec).lexically_normal();
  const std::string name = (ec ? folder : shown).string();
  if (!fs::is_directory(folder, ec)) return "the folder " + name + " does not exist";
  if (fs::exists(fullPath, ec)) return "cannot read it in " + name;
  return "not found in " + name;
}

}  // namespace engine
