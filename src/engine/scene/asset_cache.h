#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/settings/reflection.h"

namespace engine {

class Engine;

// Loads assets by their path under the asset root, once each. An asset type T
// provides `static std::shared_ptr<T> Load(AssetCache&, const std::string& path)`,
// which throws InvalidOperationError when the file cannot be used; it is given the
// path in its normal form ("sprites/a.png" for "./sprites/x/../a.png").
class AssetCache {
 public:
  AssetCache(Engine& engine, std::string root) : engine_(&engine), root_(std::move(root)) {}

  template <typename T>
  std::shared_ptr<T> Load(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::type_index type(typeid(T));
    // By the path as written first: every copy of a template names its assets as the
    // template does, so a copy neither normalises a path nor allocates to find its assets.
    if (auto it = byText_.find(path); it != byText_.end())
      for (const auto& [t, asset] : it->second)
        if (t == type) return std::static_pointer_cast<T>(asset);
    const std::string normal = Normalize(path);
    auto key = std::make_pair(type, normal);
    std::shared_ptr<T> asset;
    if (auto it = cache_.find(key); it != cache_.end()) {
      asset = std::static_pointer_cast<T>(it->second);
    } else {
      asset = T::Load(*this, normal);
      cache_[key] = asset;
    }
    byText_[path].emplace_back(type, asset);
    return asset;
  }

  const std::string& root() const { return root_; }
  void SetRoot(std::string root) {
    root_ = std::move(root);
    byText_.clear();  // an absolute path's normal form depends on the root
  }
  // `path` relative to the root in its normal form. Data files name assets, so a path
  // that leads out of the root ("../", or absolute elsewhere) throws InvalidOperationError.
  std::string Normalize(const std::string& path) const;
  // The file's full path under the root; throws as Normalize does.
  std::string FullPath(const std::string& path) const;
  Engine& engine() const { return *engine_; }
  void Clear() {
    cache_.clear();
    byText_.clear();
  }

 private:
  Engine* engine_;
  std::string root_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
  std::map<std::string, std::vector<std::pair<std::type_index, std::shared_ptr<void>>>, std::less<>> byText_;
};

// Why a file cannot be opened, naming the folder that was searched:
// "not found in /home/me/game/assets/fonts", or "the folder ... does not exist".
std::string MissingFileReason(const std::string& fullPath);

namespace detail {
template <typename T>
void LoadAsset(Asset<T>& asset, AssetCache& cache) {
  asset.data = cache.Load<T>(asset.path);
}
}  // namespace detail

}  // namespace engine
