#include "app/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/settings/json_file.h"

namespace app {

using nlohmann::json;

void ScriptActions::Add(const std::string& name, ScriptAction action) {
  if (!actions_.emplace(name, std::move(action)).second)
    throw std::logic_error("script action \"" + name + "\" is registered twice");
}

std::string ScriptActions::Names() const {
  std::string names;
  for (const auto& [name, action] : actions_) names += (names.empty() ? "" : ", ") + name;
  return names;
}

namespace {

engine::Key KeyOf(const json& v) {
  if (!v.is_string()) throw engine::InvalidOperationError("expected a key name such as \"Space\"");
  const engine::Key k = engine::KeyFromName(v.get<std::string>());
  if (k == engine::Key::Unknown) throw engine::InvalidOperationError("unknown key \"" + v.get<std::string>() + "\"");
  return k;
}

int FingerOf(const json& v) {
  if (!v.is_number_integer()) throw engine::InvalidOperationError("expected a finger id (an integer)");
  return v.get<int>();
}

bool SwitchOf(const json& v) {
  if (!v.is_boolean()) throw engine::InvalidOperationError("expected true or false");
  return v.get<bool>();
}

// A screenshot goes only into a folder that exists: a typo must not make folders.
std::string ScreenshotPathOf(const json& v) {
  if (!v.is_string() || v.get<std::string>().empty()) throw engine::InvalidOperationError("expected a file path");
  const std::string path = v.get<std::string>();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    throw engine::InvalidOperationError("the folder \"" + folder.string() + "\" does not exist");
  return path;
}

// A `call` step: "OBJECT/Component.Operation", "OBJECT/Component.Operation(ARG, ...)" or
// ["OBJECT/Component.Operation", ARG, ...], where each ARG is a JSON string, number or boolean.
struct CallStep {
  std::string object;
  std::string type;
  std::string operation;
  std::vector<std::string> args;  // as the operation takes them: strings as they are, others as JSON text
  std::string argsJson;           // for the trace: "[1,true]"
  const engine::Registry::Action* action = nullptr;
};

const char* const kCallForms =
    "expected \"OBJECT/Component.Operation\", \"OBJECT/Component.Operation(ARG, ...)\" or "
    "[\"OBJECT/Component.Operation\", ARG, ...]";

CallStep CallOf(engine::Engine& engine, const json& v) {
  std::string target;
  json args = json::array();
  if (v.is_string()) {
    target = v.get<std::string>();
    if (!target.empty() && target.back() == ')') {
      const auto open = target.find('(');
      if (open == std::string::npos) throw engine::InvalidOperationError(kCallForms);
      try {
        args = json::parse("[" + target.substr(open + 1, target.size() - open - 2) + "]");
      } catch (const json::exception&) {
        throw engine::InvalidOperationError("the arguments of \"" + target +
                                            "\" are not JSON values (strings in double quotes, numbers, true, false)");
      }
      target.resize(open);
    }
  } else if (v.is_array() && !v.empty() && v[0].is_string()) {
    target = v[0].get<std::string>();
    args = json(v.begin() + 1, v.end());
  } else {
    throw engine::InvalidOperationError(kCallForms);
  }

  CallStep call;
  const auto dot = target.rfind('.');
  const auto slash = dot == std::string::npos ? std::string::npos : target.rfind('/', dot);
  if (dot == std::string::npos || slash == std::string::npos || slash == 0 || dot == slash + 1 ||
      dot + 1 == target.size())
    throw engine::InvalidOperationError(kCallForms);
  call.object = target.substr(0, slash);
  call.type = target.substr(slash + 1, dot - slash - 1);
  call.operation = target.substr(dot + 1);
  for (const json& a : args) {
    if (a.is_string()) call.args.push_back(a.get<std::string>());
    else if (a.is_number() || a.is_boolean()) call.args.push_back(a.dump());
    else throw engine::InvalidOperationError("an argument must be a string, a number or true/false, found " + a.dump());
  }
  call.argsJson = args.dump();
  call.action = engine.registry().FindAction(call.type + "." + call.operation);
  if (!call.action) throw engine::InvalidOperationError(call.type + " has no operation " + call.operation);
  return call;
}

void RunCall(engine::Engine& engine, const CallStep& call) {
  engine::GameObject* o = engine.scene().Find(call.object);
  if (!o) throw engine::InvalidOperationError("no scene object \"" + call.object + "\"");
  for (auto& c : o->components())
    if (!c->IsDestroyed() && (c->TypeName().empty() ? engine.registry().NameOf(*c) : c->TypeName()) == call.type) {
      const std::string target = call.object + "/" + call.type + "." + call.operation;
      engine.Trace("call", {{"target", target}, {"args", call.argsJson}});
      engine.Guard(*c, "call", [&] { (*call.action)(*c, call.args); });
      return;
    }
  throw engine::InvalidOperationError("\"" + call.object + "\" has no " + call.type);
}

}  // namespace

ScriptRunner::ScriptRunner(const ScriptActions& extra) : actions_(extra) { AddBuiltIns(); }
ScriptRunner::~ScriptRunner() = default;

// The runner's own actions, in one table. Each reads its value first, so the same code
// checks a step when the script loads and runs it in its frame.
void ScriptRunner::AddBuiltIns() {
  const std::pair<const char*, ScriptAction> table[] = {
      {"press",
       [this](engine::Engine& e, const json& v, bool checkOnly) {
         const engine::Key k = KeyOf(v);
         if (checkOnly) return;
         e.input().PressKey(k);
         releaseNext_.push_back(k);
       }},
      {"keyDown",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const engine::Key k = KeyOf(v);
         if (!checkOnly) e.input().PressKey(k);
       }},
      {"keyUp",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const engine::Key k = KeyOf(v);
         if (!checkOnly) e.input().ReleaseKey(k);
       }},
      {"touchDown",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const int finger = FingerOf(v);
         if (!checkOnly) e.input().TouchDown(finger);
       }},
      {"touchUp",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const int finger = FingerOf(v);
         if (!checkOnly) e.input().TouchUp(finger);
       }},
      {"background",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const bool paused = SwitchOf(v);
         if (!checkOnly) e.SetApplicationPaused(paused);
       }},
      {"screenshot",
       [this](engine::Engine&, const json& v, bool checkOnly) {
         std::string path = ScreenshotPathOf(v);
         if (!checkOnly) screenshots_.push_back(std::move(path));
       }},
      {"call",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const CallStep call = CallOf(e, v);
         if (!checkOnly) RunCall(e, call);
       }},
      {"quit",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const bool quit = SwitchOf(v);
         if (!checkOnly && quit) e.Quit();
       }},
  };
  for (const auto& [name, action] : table) actions_.Add(name, action);
}

void ScriptRunner::Load(const std::string& path, engine::Engine& engine) {
  std::ifstream in(path);
  if (!in) throw engine::InvalidOperationError(path + ": cannot open script (" + engine::MissingFileReason(path) + ")");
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
    const ScriptAction* action = actions_.Find(step.action);
    if (!action)
      throw engine::InvalidOperationError(where + ": unknown action \"" + step.action + "\" (known: " +
                                          actions_.Names() + ")");
    try {
      (*action)(engine, *step.value, true);
    } catch (const engine::InvalidOperationError& e) {
      throw engine::InvalidOperationError(where + "/" + step.action + ": " + e.what());
    }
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
    const ScriptAction* action = actions_.Find(s.action);
    try {
      (*action)(engine, *s.value, false);
    } catch (const engine::InvalidOperationError& e) {
      const std::string step = s.where + "/" + s.action;
      engine::Log(step + ": " + e.what());
      engine.Trace("error", {{"message", e.what()}, {"phase", "script"}, {"step", step}});
    }
  }
}

void ScriptRunner::AfterRender(engine::Engine& engine) {
  for (const std::string& path : screenshots_)
    if (!engine.platform().SaveScreenshot(path)) {
      ++failedScreenshots_;
      engine.Trace("error", {{"message", "Screenshot not saved: " + path}, {"phase", "script"}});
    }
  screenshots_.clear();
}

}  // namespace app
