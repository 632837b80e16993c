#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace engine {

class AssetCache;
class Scene;
class GameObject;
class SceneDocument;
class Template;

// A command-line change of one declared setting: OBJECT/Component.field=JSON.
struct SettingOverride {
  std::string objectPath;
  std::string componentType;
  std::string field;
  std::string json;
  // Parses "OBJECT/Component.field=JSON"; throws InvalidOperationError on bad syntax.
  static SettingOverride Parse(const std::string& text);
};

// Builds scene objects from the JSON object format:
//   {"name": "Player", "active": true, "persistent": false, "position": [x, y(, z)],
//    "rotation": degrees, "scale": [sx, sy(, sz)],
//    "components": [{"type": "JumpController", "gravity": -9.81}],
//    "children": [ ...objects... ]}
// An object may instead be {"template": "templates/x.json", "name": ..., "position": ...}.
// A scene file is {"name": "game", "objects": [ ...objects... ]}.
class SceneLoader {
 public:
  // Objects deeper than this below the scene's top (through template copies too) are refused.
  static constexpr int kMaxNesting = 32;

  static void LoadScene(Scene& scene, const std::string& path, const std::vector<SettingOverride>& overrides);
  // The scene file at `path`, parsed and checked the first time it is asked for and kept
  // from then on; throws InvalidOperationError when it cannot be used.
  static std::shared_ptr<const SceneDocument> Read(AssetCache& assets, const std::string& path);
  // Builds `doc` (read from `path`) into the scene.
  static void Build(Scene& scene, const SceneDocument& doc, const std::string& path,
                    const std::vector<SettingOverride>& overrides);
  static GameObject& Instantiate(Scene& scene, const Template& tmpl, Vec3 position, float rotation,
                                 GameObject* parent);

 private:
  static void DropSince(Scene& scene, std::size_t count);
};

}  // namespace engine
