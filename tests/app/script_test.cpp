// The script's actions (one table: the runner's own and the subsystems'), `call` with arguments,
// and the trace records of scene loads and jump phases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/device_choice.h"
#include "app/script_runner.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/settings/json_file.h"
#include "support/headless_run.h"
#include "support/portable.h"

namespace {

using nlohmann::json;
using testing_support::HeadlessRun;

// Its operations differ in the number and types of their arguments. Each call is stored as a row
// of text, so one comparison checks the count, order and conversion of the arguments together.
struct Switchboard : engine::Component {
  std::vector<std::vector<std::string>> calls;
  void Set(int n, bool on, std::string text, float level) {
    // std::to_string writes 0.5 as "0.500000"; the first three characters leave "0.5".
    calls.push_back({std::to_string(n), on ? "true" : "false", text, std::to_string(level).substr(0, 3)});
  }
  void Flip(bool on, std::string text) { calls.push_back({on ? "true" : "false", text}); }
  // An empty row still counts as a call, which is how a test sees that an operation without
  // arguments ran.
  void Reset() { calls.push_back({}); }
};

// Drives a ScriptRunner directly against an engine on the null platform, with no game around it. A
// test loads a script through Refusal, plays one frame's steps with BeforeUpdate, then looks at
// the rows in board and the records in trace.
class ScriptCalls : public ::testing::Test {
 protected:
  ScriptCalls() {
    // This switch is shared by the whole process, so the destructor turns it back on for the tests
    // that follow.
    engine::SetLogToStderr(false);
    auto registry = std::make_shared<engine::Registry>();
    registry->Register<Switchboard>("Switchboard");
    registry->RegisterAction("Switchboard", "Set", &Switchboard::Set);
    registry->RegisterAction("Switchboard", "Flip", &Switchboard::Flip);
    registry->RegisterAction("Switchboard", "Reset", &Switchboard::Reset);
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    e = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    // Only string fields are copied. A test that compares a whole record, as with "call" below,
    // therefore lists its strings alone, and a field of another kind would not show up here.
    e->traceSink = [this](const char* type, std::span<const engine::TraceField> fields) {
      json r{{"type", type}};
      for (const auto& f : fields)
        if (f.kind == engine::TraceField::Kind::String) r[f.name] = std::string(f.s);
      trace.push_back(r);
    };
    board = &e->scene().CreateObject("Panel").AddComponent<Switchboard>();
  }
  ~ScriptCalls() override { engine::SetLogToStderr(true); }

  // The message a script is refused with; empty when it loads.
  std::string Refusal(const std::string& script) {
    // A script that loads stays in the runner, so a test can go on to BeforeUpdate after getting
    // the empty string. Exceptions of other types pass through and fail the test.
    try {
      runner.Parse(json::parse(script), "s.json", *e);
    } catch (const engine::InvalidOperationError& err) {
      return err.what();
    }
    return "";
  }

  // Must be declared before the runner, which is built from it: members are initialised in the
  // order of their declaration.
  app::ScriptActions extra;
  app::ScriptRunner runner{extra};
  std::unique_ptr<engine::Engine> e;
  Switchboard* board = nullptr;
  std::vector<json> trace;
};

// A call is either one string with its arguments in parentheses or an array with the target first
// and the arguments after it. Without arguments the parentheses may be left out, as for Reset.
TEST_F(ScriptCalls, ArgumentsReachTheOperationInBothForms) {
  ASSERT_EQ(Refusal(R"js({"steps": [
    {"frame": 0, "call": "Panel/Switchboard.Set(1, true, \"two words\", 0.5)"},
    {"frame": 0, "call": ["Panel/Switchboard.Flip", false, "x"]},
    {"frame": 0, "call": "Panel/Switchboard.Reset"}]})js"),
            "");
  // All three steps belong to frame 0, so this one call runs them, in the order of the script.
  runner.BeforeUpdate(*e, 0);
  ASSERT_EQ(board->calls.size(), 3u);
  EXPECT_EQ(board->calls[0], (std::vector<std::string>{"1", "true", "two words", "0.5"}));
  EXPECT_EQ(board->calls[1], (std::vector<std::string>{"false", "x"}));
  EXPECT_TRUE(board->calls[2].empty());
  ASSERT_EQ(trace.size(), 3u);
  // The traced target has lost its parentheses, and args is a single string of JSON text, with
  // numbers and booleans unquoted.
  EXPECT_EQ(trace[0], (json{{"type", "call"}, {"target", "Panel/Switchboard.Set"}, {"args", R"js([1,true,"two words",0.5])js"}}));
}

// The operation's name, the number of arguments and their types are checked against the registered
// signature at load, before a frame is played. Set needs four arguments, so "Set(x)" fails on the
// count and x is judged as a number only once the other three are there.
TEST_F(ScriptCalls, BadCallsAreRefusedWhenTheScriptLoads) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {R"js("Panel/Switchboard.Nope")js", "s.json: /steps/0/call: Switchboard has no operation Nope"},
      {R"js("Panel/Switchboard.Set(1,)")js", "/steps/0/call: call \"Panel/Switchboard.Set(1,)\": an argument is empty"},
      {R"js("Panel/Switchboard.Set(x)")js", "Switchboard.Set takes 4 argument(s), found 1"},
      {R"js("Panel/Switchboard.Set(x, true, \"a\", 1)")js", "argument 1 (x) must be a whole number"},
      {R"js(["Panel/Switchboard.Set", [1]])js", "/steps/0/call: an argument must be a string, a number or true/false, found [1]"},
      {R"js("Switchboard.Set")js", "/steps/0/call: call \"Switchboard.Set\": expected \"OBJECT/Component.Operation"},
      {R"js(42)js", "/steps/0/call: expected \"OBJECT/Component.Operation\""},
  };
  for (const auto& c : cases) {
    // The call is pasted in as raw JSON, which lets the cases hold a string, an array or a bare
    // number.
    const std::string refusal = Refusal(std::string(R"js({"steps": [{"frame": 0, "call": )js") + c.call + "}]}");
    EXPECT_NE(refusal.find(c.message), std::string::npos) << c.call << ": " << refusal;
  }
}

// Objects can come and go while a game runs, so a missing one does not stop the script from
// loading. It becomes an error record when its step is played, naming that step, and the next step
// of the same frame still runs.
TEST_F(ScriptCalls, AMissingObjectIsAnErrorOfThatFrameOnly) {
  ASSERT_EQ(Refusal(R"js({"steps": [{"frame": 1, "call": "Gone/Switchboard.Reset"},
                                   {"frame": 1, "call": "Panel/Switchboard.Reset"}]})js"),
            "");
  runner.BeforeUpdate(*e, 1);
  ASSERT_EQ(board->calls.size(), 1u);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0]["type"], "error");
  EXPECT_NE(trace[0]["message"].get<std::string>().find("no scene object \"Gone\""), std::string::npos);
  EXPECT_EQ(trace[0]["step"], "s.json: /steps/0/call");
}

// Adding the same group twice has to throw, since a second entry would leave it unclear which
// action a step means. A clash with the runner's own names shows when the runner is constructed.
TEST(ScriptActionTable, ANameIsTakenOnce) {
  app::ScriptActions actions;
  app::AddDeviceScriptActions(actions);
  EXPECT_THROW(app::AddDeviceScriptActions(actions), std::logic_error);
  // A subsystem cannot take a name of the runner's own either.
  app::ScriptActions press;
  press.Add("press", [](engine::Engine&, const json&, bool) {});
  EXPECT_THROW(app::ScriptRunner{press}, std::logic_error);
}

// By the restart, Tab at 3 has completed the tutorial and the call at 10 has ended the game. The
// second record can show all flags false only if the reload really reset them.
TEST(TraceRecords, EachSceneLoadGivesTheFlagsItStartsWith) {
  HeadlessRun run("scene-record");
  run.Script(R"js({"steps": [
    {"frame": 3, "press": "Tab"},
    {"frame": 10, "call": "GameState/GameState.GameOver"},
    {"frame": 12, "press": "Tab"}
  ]})js");
  ASSERT_EQ(run.Run({"--frames", "20", "--device", "none"}), 0) << run.Stderr();
  const auto scenes = run.OfType("scene");
  ASSERT_EQ(scenes.size(), 2u);
  for (const auto& s : scenes) {
    EXPECT_EQ(s["path"], "scenes/game.json");
    EXPECT_EQ(s["paused"], false);
    EXPECT_EQ(s["gameOver"], false);
    EXPECT_EQ(s["tutorialComplete"], false);
    EXPECT_EQ(s["jumpEnabled"], false);
  }
  EXPECT_EQ(scenes[0]["frame"], 0);
  EXPECT_EQ(scenes[1]["frame"], 13) << "the restart reloads between frames 12 and 13";
  ASSERT_EQ(run.OfType("call").size(), 1u);
  EXPECT_EQ(run.OfType("call")[0]["target"], "GameState/GameState.GameOver");
}

// The first entry is Up, so the Idle the controller starts in is no record of its own. Tab has to
// come first because jumping is off during the tutorial, and 150 frames leave time to land.
TEST(TraceRecords, EachJumpPhaseChangeWithItsHeight) {
  HeadlessRun run("jump-phase");
  run.Script(R"js({"steps": [{"frame": 3, "press": "Tab"}, {"frame": 6, "press": "Space"}]})js");
  ASSERT_EQ(run.Run({"--frames", "150", "--device", "none"}), 0) << run.Stderr();
  const auto phases = run.OfType("jumpPhase");
  ASSERT_EQ(phases.size(), 3u);
  EXPECT_EQ(phases[0]["phase"], "Up");
  EXPECT_EQ(phases[0]["frame"], 6);
  EXPECT_NEAR(phases[0]["y"].get<double>(), -3.0, 1e-4);
  EXPECT_EQ(phases[1]["phase"], "Down");
  // The jump starts at y = -3, so this asks for a rise of more than one unit.
  EXPECT_GT(phases[1]["y"].get<double>(), -2.0) << "the top of the jump";
  EXPECT_EQ(phases[2]["phase"], "Idle");
  EXPECT_NEAR(phases[2]["y"].get<double>(), -3.0, 1e-4) << "landed on minY";
}

TEST_F(ScriptCalls, AScriptFileBeyondTheJsonSizeLimitIsRefusedBeforeItIsParsed) {
  // The process id keeps test runs that share a temporary directory from overwriting each other's
  // file.
  const std::string path = ::testing::TempDir() + "chomp-big-script-" + std::to_string(testing_support::ProcessId()) + ".json";
  const std::string script = R"({"steps": [{"frame": 0, "call": "Panel/Switchboard.Reset"}]})";
  // The padding brings the file to exactly one byte over the limit. Trailing spaces are valid
  // JSON, so nothing but the size can be the reason for the refusal. The temporary stream closes
  // at the end of the statement, so the whole file is on disk before Load reads it.
  std::ofstream(path) << script << std::string(engine::kMaxJsonFileBytes + 1 - script.size(), ' ');
  try {
    runner.Load(path, *e);
    ADD_FAILURE() << "an oversized script loaded";
  } catch (const engine::InvalidOperationError& err) {
    EXPECT_EQ(std::string(err.what()), path + ": larger than 4194304 bytes, the most a JSON file may hold");
  }
  // Opening the file again truncates it. The same script without its padding loads and runs, which
  // also shows that the runner is usable after a refusal.
  std::ofstream(path) << script;
  runner.Load(path, *e);
  runner.BeforeUpdate(*e, 0);
  EXPECT_EQ(board->calls.size(), 1u);
  std::remove(path.c_str());
}

}  // namespace
