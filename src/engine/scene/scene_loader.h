#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace engine {

class Scene;
class GameObject;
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
  static void LoadScene(Scene& scene, const std::string& path, const std::vector<SettingOverride>& overrides);
  static GameObject& Instantiate(Scene& scene, const Template& tmpl, Vec3 position, float rotation,
                                 GameObject* parent);

 private:
  static void DropSince(Scene& scene, std::size_t count);
};

}  // namespace engine
