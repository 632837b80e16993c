#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/script.h"
#include "engine/input/input.h"

namespace engine {
class Engine;
}

namespace app {

// Plays a script into the engine, frame by frame. A bad script (unknown action,
// wrong value) is refused as a whole when it is loaded, naming the file and step.
// Its own actions ("press", "screenshot", "call", ...) sit in one table beside those of `extra`.
class ScriptRunner {
 public:
  explicit ScriptRunner(const ScriptActions& extra);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  // Reads and checks a script; the engine is given to the actions' checks.
  void Load(const std::string& path, engine::Engine& engine);
  void Parse(const nlohmann::json& script, const std::string& path, engine::Engine& engine);
  // The frame of the last step; -1 without steps.
  long LastFrame() const;

  void BeforeUpdate(engine::Engine& engine, long frame);
  void AfterRender(engine::Engine& engine);
  // Screenshot steps that could not be saved (the run then exits non-zero).
  int FailedScreenshots() const { return failedScreenshots_; }

 private:
  void AddBuiltIns();

  struct Step {
    long frame = 0;
    std::string action;
    std::shared_ptr<nlohmann::json> value;
    std::string where;
  };
  ScriptActions actions_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<engine::Key> releaseNext_;
  std::vector<std::string> screenshots_;
  int failedScreenshots_ = 0;
};

}  // namespace app
