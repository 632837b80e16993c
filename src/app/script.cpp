/*
 * Reads a JSON list of steps, each one action due at one frame, and plays them into the running
 * engine. Loading checks every step by calling its action with checkOnly set, then sorts the list
 * by frame; BeforeUpdate later calls the same actions for real as their frames come. Two queues
 * carry work past the step that made it: keys to release at the next BeforeUpdate, and screenshots
 * to save in AfterRender. A bad step stops the loading, while one that throws
 * InvalidOperationError as it runs is logged and the script goes on.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/settings/json_file.h"
#include "engine/ui/ui_call.h"

namespace app {

using nlohmann::json;

void ScriptActions::Add(const std::string& name, ScriptAction action) {
  // emplace leaves an existing entry alone, so a second action of the same name cannot quietly
  // replace the first.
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
  // A bare name such as "shot.png" has an empty parent and passes; "out/shot.png" needs "out" to
  // exist. With ec given, a failed lookup counts as no folder instead of throwing a filesystem
  // error.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    throw engine::InvalidOperationError("the folder \"" + folder.string() + "\" does not exist");
  return path;
}

// A `call` step: "OBJECT/Component.Operation", "OBJECT/Component.Operation(ARG, ...)" or
// ["OBJECT/Component.Operation", ARG, ...], each ARG a JSON string, number or boolean. Both forms
// become the call text that buttons use, so a script reaches operations exactly as the
// interface does, with the same typed arguments.
const char* const kCallForms =
    "expected \"OBJECT/Component.Operation\", \"OBJECT/Component.Operation(ARG, ...)\" or "
    "[\"OBJECT/Component.Operation\", ARG, ...]";

// The array ["A/B.C", 2, "x"] becomes A/B.C(2, "x"): dump() keeps the quotes and escapes of a
// string, so a comma inside one does not look like the next argument. An array with the target
// alone gives A/B.C(). A plain string passes unchanged and is left to CheckCall.
std::string CallTextOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_array() || v.empty() || !v[0].is_string()) throw engine::InvalidOperationError(kCallForms);
  std::string text = v[0].get<std::string>() + "(";
  for (std::size_t i = 1; i < v.size(); ++i) {
    const json& arg = v[i];
    if (!arg.is_string() && !arg.is_number() && !arg.is_boolean())
      throw engine::InvalidOperationError("an argument must be a string, a number or true/false, found " + arg.dump());
    text += (i > 1 ? ", " : "") + arg.dump();
  }
  return text + ")";
}

// Checks the form, the operation and its arguments' types; the object is looked for when the step runs.
void CheckCall(engine::Engine& engine, const std::string& text) {
  const engine::CallText call = engine::ParseCallText(text);
  const engine::Registry::Action* action = engine.registry().FindAction(call.type + "." + call.operation);
  if (!action) throw engine::InvalidOperationError(call.type + " has no operation " + call.operation);
  // The converted values are dropped; the conversion runs here only for its checks.
  engine::ConvertCallArgs(*action, call);
}

void RunCall(engine::Engine& engine, const std::string& text) {
  // Binding comes before the trace, so a call that fails to bind leaves no "call" record. The
  // record is written before Invoke, so it precedes whatever the operation itself traces.
  const engine::BoundCall bound = engine::BoundCall::Bind(engine.scene(), engine.registry(), text);
  const engine::CallText call = engine::ParseCallText(text);
  json args = json::array();
  for (const std::string& a : call.args) {
    // With exceptions off, text that is not JSON gives a discarded value: 2 is traced as a number,
    // a bare Easy as the string "Easy".
    json value = json::parse(a, nullptr, false);  // a bare enum name stays text
    args.push_back(value.is_discarded() ? json(a) : value);
  }
  engine.Trace("call", {{"target", call.object + "/" + call.type + "." + call.operation}, {"args", args.dump()}});
  bound.Invoke();
}

}  // namespace

// The built-ins join the extra actions, so an extra one named "press", for example, ends
// construction with the duplicate error of Add.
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
         // The key stays down through this frame's update; the next BeforeUpdate lets it go. A
         // keyDown step queues nothing and needs its own keyUp.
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
         // Only queued here, since this frame is not drawn yet; AfterRender saves it.
         if (!checkOnly) screenshots_.push_back(std::move(path));
       }},
      {"call",
       [](engine::Engine& e, const json& v, bool checkOnly) {
         const std::string text = CallTextOf(v);
         CheckCall(e, text);
         if (!checkOnly) RunCall(e, text);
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
  Parse(engine::ParseJsonFile(in, path), path, engine);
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
      // The value is copied, because the parsed document is gone once Load returns while the step
      // runs much later.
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
      // Puts the place before the reason, as in: run.json: /steps/3/press: unknown key "Foo".
      throw engine::InvalidOperationError(where + "/" + step.action + ": " + e.what());
    }
    steps_.push_back(std::move(step));
  }
  // Steps may stand in any order in the file, but BeforeUpdate walks them with one index and needs
  // them by frame. The stable sort keeps file order within a frame, so a touchDown written before
  // a touchUp of the same frame still runs first.
  std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
  next_ = 0;
}

// The list is sorted, so the last step has the highest frame; -1 means no steps, as 0 is a valid
// frame.
long ScriptRunner::LastFrame() const { return steps_.empty() ? -1 : steps_.back().frame; }

void ScriptRunner::BeforeUpdate(engine::Engine& engine, long frame) {
  // A press is down for one frame: released before anything else of the next frame.
  for (engine::Key k : releaseNext_) engine.input().ReleaseKey(k);
  // Cleared before the steps run, because a press step below adds its key to this same list for
  // the next frame.
  releaseNext_.clear();
  // With steps at 5, 5 and 9, frame 5 runs two, frames 6 to 8 none and frame 9 the last. The <=
  // also catches up on steps whose frame number was passed over.
  while (next_ < steps_.size() && steps_[next_].frame <= frame) {
    // The index moves on before the action runs, so a step that throws is not tried again in the
    // next frame.
    const Step& s = steps_[next_++];
    // Not tested for null: Parse has already refused names that are not found.
    const ScriptAction* action = actions_.Find(s.action);
    try {
      (*action)(engine, *s.value, false);
    } catch (const engine::InvalidOperationError& e) {
      const std::string step = s.where + "/" + s.action;
      engine::Log(step + ": " + e.what());
      engine.Trace("error", {{"message", e.what()}, {"phase", "script"}, {"step", step}});
    }
  }
  // A headless run may skip drawing, so a frame with a screenshot waiting has to ask for it.
  if (!screenshots_.empty()) engine.DrawThisFrame();
}

void ScriptRunner::AfterRender(engine::Engine& engine) {
  for (const std::string& path : screenshots_)
    if (!engine.platform().SaveScreenshot(path)) {
      // The count outlives the frame: the run reads it at its end and exits with status 1 if it is
      // above zero.
      ++failedScreenshots_;
      engine.Trace("error", {{"message", "Screenshot not saved: " + path}, {"phase", "script"}});
    }
  // Failed paths are dropped with the saved ones, so each request gets one attempt.
  screenshots_.clear();
}

}  // namespace app
