#include "app/script_runner.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/settings/json_file.h"

namespace app {

using nlohmann::json;

namespace {
const char* const kBuiltIn[] = {"press",      "keyDown",    "keyUp", "touchDown", "touchUp",
                                "background", "screenshot", "quit",  "call"};

// "OBJECT/Component.Operation": an operation the component registered for UI controls.
void Call(engine::Engine& engine, const std::string& text, const std::string& where) {
  const auto dot = text.rfind('.');
  const auto slash = text.rfind('/', dot);
  if (dot == std::string::npos || slash == std::string::npos || slash == 0)
    throw engine::InvalidOperationError(where + ": expected \"OBJECT/Component.Operation\"");
  const std::string object = text.substr(0, slash), type = text.substr(slash + 1, dot - slash - 1);
  const engine::Registry::Action* action = engine.registry().FindAction(type + "." + text.substr(dot + 1));
  if (!action) throw engine::InvalidOperationError(where + ": " + type + " has no operation " + text.substr(dot + 1));
  engine::GameObject* o = engine.scene().Find(object);
  if (!o) throw engine::InvalidOperationError(where + ": no scene object \"" + object + "\"");
  for (auto& c : o->components())
    if (!c->IsDestroyed() && c->TypeName() == type) {
      engine.Guard(*c, "call", [&] { (*action)(*c, {}); });
      return;
    }
  throw engine::InvalidOperationError(where + ": \"" + object + "\" has no " + type);
}

engine::Key KeyOf(const json& v, const std::string& where) {
  if (!v.is_string()) throw engine::InvalidOperationError(where + ": expected a key name such as \"Space\"");
  const engine::Key k = engine::KeyFromName(v.get<std::string>());
  if (k == engine::Key::Unknown)
    throw engine::InvalidOperationError(where + ": unknown key \"" + v.get<std::string>() + "\"");
  return k;
}

int FingerOf(const json& v, const std::string& where) {
  if (!v.is_number_integer()) throw engine::InvalidOperationError(where + ": expected a finger id (an integer)");
  return v.get<int>();
}
}  // namespace

ScriptRunner::ScriptRunner(const ScriptActions& extra) : extra_(&extra) {}
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::Load(const std::string& path, engine::Engine& engine) {
  std::ifstream in(path);
  if (!in) throw engine::InvalidOperationError(path + ": cannot open script");
  Parse(engine::ParseJson(in, path), path, engine);
}

void ScriptRunner::Parse(const json& j, const std::string& path, engine::Engine& engine) {
  if (!j.is_object() || !j.contains("steps") || !j["steps"].is_array())
    throw engine::InvalidOperationError(path + ": expected {\"steps\": [...]}");
  steps_.clear();
  const json& steps = j["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string where = path + ": /steps/" + std::to_string(i);
    const json& s = steps[i];
    if (!s.is_object()) throw engine::InvalidOperationError(where + ": expected an object");
    auto frame = s.find("frame");
    if (frame == s.end() || !frame->is_number_integer() || frame->get<long>() < 0)
      throw engine::InvalidOperationError(where + "/frame: expected a frame number (0 or more)");
    Step step;
    step.frame = frame->get<long>();
    step.where = where;
    for (auto it = s.begin(); it != s.end(); ++it) {
      if (it.key() == "frame") continue;
      if (!step.action.empty())
        throw engine::InvalidOperationError(where + ": a step has one action, found \"" + step.action + "\" and \"" +
                                            it.key() + "\"");
      step.action = it.key();
      step.value = std::make_shared<json>(it.value());
    }
    if (step.action.empty()) throw engine::InvalidOperationError(where + ": the step has no action");
    const bool builtIn = std::find_if(std::begin(kBuiltIn), std::end(kBuiltIn),
                                      [&](const char* a) { return step.action == a; }) != std::end(kBuiltIn);
    if (!builtIn && !extra_->Find(step.action))
      throw engine::InvalidOperationError(where + ": unknown action \"" + step.action + "\"");
    // Check values now, so a bad script fails before the game starts.
    const json& v = *step.value;
    const std::string vw = where + "/" + step.action;
    if (step.action == "press" || step.action == "keyDown" || step.action == "keyUp") KeyOf(v, vw);
    if (step.action == "touchDown" || step.action == "touchUp") FingerOf(v, vw);
    if ((step.action == "background" || step.action == "quit") && !v.is_boolean())
      throw engine::InvalidOperationError(vw + ": expected true or false");
    if (const ScriptAction* a = builtIn ? nullptr : extra_->Find(step.action)) {
      try {
        (*a)(engine, v, true);
      } catch (const engine::InvalidOperationError& e) {
        throw engine::InvalidOperationError(vw + ": " + e.what());
      }
    }
    if (step.action == "call" && !v.is_string())
      throw engine::InvalidOperationError(vw + ": expected \"OBJECT/Component.Operation\"");
    if (step.action == "screenshot" && (!v.is_string() || v.get<std::string>().empty()))
      throw engine::InvalidOperationError(vw + ": expected a file path");
    steps_.push_back(std::move(step));
  }
  std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
  next_ = 0;
}

long ScriptRunner::LastFrame() const { return steps_.empty() ? -1 : steps_.back().frame; }

void ScriptRunner::BeforeUpdate(engine::Engine& engine, long frame) {
  // A press is down for one frame: released before anything else of the next frame.
  for (engine::Key k : releaseNext_) engine.input().ReleaseKey(k);
  releaseNext_.clear();
  while (next_ < steps_.size() && steps_[next_].frame <= frame) {
    const Step& s = steps_[next_++];
    const json& v = *s.value;
    const std::string vw = s.where + "/" + s.action;
    if (s.action == "press") {
      const engine::Key k = KeyOf(v, vw);
      engine.input().PressKey(k);
      releaseNext_.push_back(k);
    } else if (s.action == "keyDown") {
      engine.input().PressKey(KeyOf(v, vw));
    } else if (s.action == "keyUp") {
      engine.input().ReleaseKey(KeyOf(v, vw));
    } else if (s.action == "touchDown") {
      engine.input().TouchDown(FingerOf(v, vw));
    } else if (s.action == "touchUp") {
      engine.input().TouchUp(FingerOf(v, vw));
    } else if (s.action == "background") {
      engine.SetApplicationPaused(v.get<bool>());
    } else if (s.action == "screenshot") {
      screenshots_.push_back(v.get<std::string>());
    } else if (s.action == "call") {
      try {
        Call(engine, v.get<std::string>(), vw);
      } catch (const engine::InvalidOperationError& e) {
        engine::Log(e.what());
        engine.Trace("error", {{"message", e.what()}, {"phase", "script"}});
      }
    } else if (s.action == "quit") {
      if (v.get<bool>()) engine.Quit();
    } else if (const ScriptAction* a = extra_->Find(s.action)) {
      try {
        (*a)(engine, v, false);
      } catch (const engine::InvalidOperationError& e) {
        engine::Log(vw + ": " + e.what());
        engine.Trace("error", {{"message", e.what()}, {"phase", "script"}});
      }
    }
  }
}

void ScriptRunner::AfterRender(engine::Engine& engine) {
  for (const std::string& path : screenshots_) engine.platform().SaveScreenshot(path);
  screenshots_.clear();
}

}  // namespace app
