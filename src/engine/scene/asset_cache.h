#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/settings/reflection.h"

namespace engine {

class Engine;

// Loads assets by their path under the asset root, once each. An asset type T
// provides `static std::shared_ptr<T> Load(AssetCache&, const std::string& path)`,
// which throws InvalidOperationError when the file cannot be used.
class AssetCache {
 public:
  AssetCache(Engine& engine, std::string root) : engine_(&engine), root_(std::move(root)) {}

  template <typename T>
  std::shared_ptr<T> Load(const std::string& path) {
    if (path.empty()) return nullptr;
    auto key = std::make_pair(std::type_index(typeid(T)), path);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
    std::shared_ptr<T> asset = T::Load(*this, path);
    cache_[key] = asset;
    return asset;
  }

  const std::string& root() const { return root_; }
  void SetRoot(std::string root) { root_ = std::move(root); }
  // The file's full path: absolute paths stay, others are under the root.
  std::string FullPath(const std::string& path) const;
  Engine& engine() const { return *engine_; }
  void Clear() { cache_.clear(); }

 private:
  Engine* engine_;
  std::string root_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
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
