#pragma once
// The headless runner's script: {"steps": [{"frame": N, <action>: VALUE}, ...]}.
// Each step takes effect before the per-frame steps of frame N (counted from 0).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {
class Engine;
}

namespace app {

// An action of a script step: called with the step's value, before the frame's updates.
// It throws engine::InvalidOperationError for a value it cannot use; when the script is
// loaded, each step's action is first called with `checkOnly` true, so a bad script is
// refused before the game starts (a check must change nothing).
using ScriptAction = std::function<void(engine::Engine& engine, const nlohmann::json& value, bool checkOnly)>;

// Actions by name: the runner's own (registered by the runner from its table in script.cpp)
// and those that subsystems add with Add, such as the device's "squeeze".
class ScriptActions {
 public:
  // A name can be taken once: a second Add of it throws std::logic_error.
  void Add(const std::string& name, ScriptAction action);
  const ScriptAction* Find(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
  }
  // The names, sorted (for error messages).
  std::string Names() const;

 private:
  std::map<std::string, ScriptAction> actions_;
};

}  // namespace app
