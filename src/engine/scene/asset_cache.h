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
// which throws InvalidOperationError when the file cannot be used; it is given the
// path in its normal form ("sprites/a.png" for "./sprites/x/../a.png").
class AssetCache {
 public:
  AssetCache(Engine& engine, std::string root) : engine_(&engine), root_(std::move(root)) {}

  template <typename T>
  std::shared_ptr<T> Load(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string normal = Normalize(path);
    auto key = std::make_pair(std::type_index(typeid(T)), normal);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
    std::shared_ptr<T> asset = T::Load(*this, normal);
    cache_[key] = asset;
    return asset;
  }

  const std::string& root() const { return root_; }
  void SetRoot(std::string root) { root_ = std::move(root); }
  // `path` relative to the root in its normal form. Data files name assets, so a path
  // that leads out of the root ("../", or absolute elsewhere) throws InvalidOperationError.
  std::string Normalize(const std::string& path) const;
  // The file's full path under the root; throws as Normalize does.
  std::string FullPath(const std::string& path) const;
  Engine& engine() const { return *engine_; }
  void Clear() { cache_.clear(); }

 private:
  Engine* engine_;
  std::string root_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

namespace detail {
template <typename T>
void LoadAsset(Asset<T>& asset, AssetCache& cache) {
  asset.data = cache.Load<T>(asset.path);
}
}  // namespace detail

}  // namespace engine
