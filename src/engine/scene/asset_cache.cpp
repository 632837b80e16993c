#include "engine/scene/asset_cache.h"

#include <filesystem>

#include "engine/core/error.h"
#include "engine/core/file_path.h"

namespace engine {
namespace fs = std::filesystem;

std::string AssetCache::Normalize(const std::string& path) const {
  fs::path p = FilePath(path).lexically_normal();
  if (p.is_absolute() || p.has_root_path()) {
    // An absolute path is taken only when it names a file under the root.
    fs::path root = fs::absolute(root_.empty() ? fs::path(".") : FilePath(root_)).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();  // "assets/" names the same folder as "assets"
    p = p.lexically_relative(root);
  }
  const auto first = p.begin();
  if (p.empty() || first == p.end() || *first == ".." || p.has_root_path())
    throw InvalidOperationError(path + ": the path lies outside the assets folder");
  return GenericPathText(p);
}

std::string AssetCache::FullPath(const std::string& path) const {
  const std::string normal = Normalize(path);
  const fs::path root = root_.empty() ? fs::path(".") : FilePath(root_);
  const fs::path full = root / FilePath(normal);
  // A link inside the folder may lead out of it: where the path leads once its links are
  // followed must lie in the folder, as its own links lead (the build folder's assets/ is one).
  std::error_code rootError, fullError;
  const fs::path realRoot = fs::weakly_canonical(root, rootError);
  const fs::path realFull = fs::weakly_canonical(full, fullError);
  if (!rootError && !fullError) {
    const fs::path inside = realFull.lexically_relative(realRoot);
    if (inside.empty() || *inside.begin() == ".." || inside.has_root_path())
      throw InvalidOperationError(path + ": the path lies outside the assets folder (through a link)");
  }
  if (root_.empty()) return normal;
  return PathText(full);
}

std::string MissingFileReason(const std::string& fullPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path folder = FilePath(fullPath).parent_path();
  if (folder.empty()) folder = ".";
  const fs::path shown = fs::absolute(folder, ec).lexically_normal();
  const std::string name = PathText(ec ? folder : shown);
  if (!fs::is_directory(folder, ec)) return "the folder " + name + " does not exist";
  if (fs::exists(FilePath(fullPath), ec)) return "cannot read it in " + name;
  return "not found in " + name;
}

}  // namespace engine
