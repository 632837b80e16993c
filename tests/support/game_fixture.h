#pragma once
// A small game scene built in code: the state hub with its partners, and a player
// with a jump controller, keyboard input and an animator that records its calls.
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/analytics/send_analytics.h"
#include "game/creatures/i_player_animator.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/player/input_controller.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"

namespace testing_support {

class RecordingAnimator : public engine::Component, public game::IPlayerAnimator {
 public:
  std::vector<std::string> calls;
  void SetNextCombination(const game::CombinationType&) override { calls.push_back("SetNextCombination"); }
  void SetCombination(const game::CombinationType&) override { calls.push_back("SetCombination"); }
  void StartEat() override { calls.push_back("StartEat"); }
  void Eating() override { calls.push_back("Eating"); }
  void EndEat() override { calls.push_back("EndEat"); }
  void StartDie() override { calls.push_back("StartDie"); }
  void StartJump() override { calls.push_back("StartJump"); }
  void StartDoubleJump() override { calls.push_back("StartDoubleJump"); }
  void StartFly() override { calls.push_back("StartFly"); }
  void StartFall() override { calls.push_back("StartFall"); }
  void StartLand() override { calls.push_back("StartLand"); }
  int Count(const std::string& call) const {
    int n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }
};

struct TraceRecord {
  std::string type;
  std::string name;  // "name" or "event" field, if any
  long long value = 0;
  long frame = 0;
};

// Engine + scene; the test adds what it needs, then calls Begin() to run the first frame.
class GameFixture {
 public:
  explicit GameFixture(double frameLength = 1.0 / 60.0) {
    engine::EngineConfig config;
    config.fixedFrameLength = frameLength;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    // Through the engine itself, not `eng`: the teardown traces while `eng` is being reset.
    eng->traceSink = [this, e = eng.get()](const char* type, std::span<const engine::TraceField> fields) {
      TraceRecord r{type, "", 0, e->time().frameCount};
      for (auto& f : fields) {
        if (std::string(f.name) == "name" || std::string(f.name) == "event") r.name = std::string(f.s);
        if (std::string(f.name) == "value") r.value = f.i;
      }
      trace.push_back(r);
    };
    engine::SetLogToStderr(false);

    auto& stateObject = eng->scene().CreateObject("GameState");
    eng->scene().BeginBuild();
    progress = &stateObject.AddComponent<game::GameProgress>();
    progress->progressStates.resize(2);  // the starting point and one stage
    state = &stateObject.AddComponent<game::GameState>();
    analytics = &stateObject.AddComponent<game::SendAnalytics>();
    player = &eng->scene().CreateObject("Player");
    player->localPosition = {-9, -3, 0};
    animator = &player->AddComponent<RecordingAnimator>();
    jump = &player->AddComponent<game::JumpController>();
    input = &player->AddComponent<game::InputController>();
  }
  ~GameFixture() {
    // The teardown still traces (the analytics reporter's last event): the engine goes first.
    eng.reset();
    engine::SetLogToStderr(true);
  }

  // Wakes everything and runs the first frame (which starts every component).
  void Begin() {
    eng->scene().EndBuild();
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  int CountTrace(const std::string& type, const std::string& name = "") const {
    int n = 0;
    for (auto& r : trace) n += r.type == type && (name.empty() || r.name == name);
    return n;
  }

  std::unique_ptr<engine::Engine> eng;
  game::GameProgress* progress;
  game::GameState* state;
  game::SendAnalytics* analytics;
  engine::GameObject* player;
  RecordingAnimator* animator;
  game::JumpController* jump;
  game::InputController* input;
  std::vector<TraceRecord> trace;
};

}  // namespace testing_support
