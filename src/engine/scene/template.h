#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AssetCache;
class SceneLoader;
struct TemplatePlan;

// An object description (JSON, the scene file's object format) that can be copied
// into the scene any number of times.
class Template {
 public:
  static std::shared_ptr<Template> Load(AssetCache& cache, const std::string& path);
  Template(std::string path, std::shared_ptr<const nlohmann::json> data)
      : path_(std::move(path)), data_(std::move(data)) {}

  const std::string& path() const { return path_; }
  // The name of the template's root object.
  std::string Name() const;
  const nlohmann::json& data() const { return *data_; }

 private:
  friend class SceneLoader;
  std::string path_;
  std::shared_ptr<const nlohmann::json> data_;
  // What copies are made from, parsed at the first copy (scene_loader.cpp).
  mutable std::shared_ptr<const TemplatePlan> plan_;
};

}  // namespace engine
