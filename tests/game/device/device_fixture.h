#pragma once
// A game scene with the squeeze device: the run state, a player that can jump, a device
// object carrying the connection and the detector, and the virtual device behind one of
// the two back ends. Records the log, the trace and the engine's sleeps, and keeps its
// settings store in a file of its own.
//
// The detector is one per program: keep one fixture alive at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/device_choice.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/analytics/send_analytics.h"
#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"
#include "support/game_fixture.h"
#include "support/portable.h"
#include "support/trace_records.h"

namespace device_testing {

using Record = testing_support::Record;

// The virtual device in its central form, or in its bridge form (the library loaded by path).
inline std::string CentralBackend() { return "sim:noise=off"; }
inline std::string BridgeBackend() { return std::string("bridge:") + CHOMP_VIRTUAL_BRIDGE; }

inline std::string FreshSettingsPath() { return testing_support::FreshSettingsPath("chomp-device-test"); }

class DeviceFixture {
 public:
  // 1/64 s frames: whole numbers of frames make the vibration times exactly.
  explicit DeviceFixture(const std::string& backend = CentralBackend(), double frameLength = 1.0 / 64)
      : settingsPath(FreshSettingsPath()) {
    engine::EngineConfig config;
    config.fixedFrameLength = frameLength;
    config.settingsPath = settingsPath;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    engine::SetLogToStderr(false);
    testing_support::RecordTrace(*eng, records);
    engine::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    slept = eng->sleptDelegates.Subscribe([this](double s) { sleeps.push_back(s); });
    app::InstallDeviceBackend(*eng, backend);

    engine::Scene& scene = eng->scene();
    scene.BeginBuild();
    auto& stateObject = scene.CreateObject("GameState");
    stateObject.AddComponent<game::GameProgress>().progressStates.resize(1);
    state = &stateObject.AddComponent<game::GameState>();
    stateObject.AddComponent<game::SendAnalytics>();

    deviceObject = &scene.CreateObject("Device");
    adapter = &deviceObject->AddComponent<game::QuorvelAdapter>();
    detector = &deviceObject->AddComponent<game::QuorvelController>();
    // The plain ids: both back ends match them (the bridge adds its braces itself).
    adapter->infoServiceId = game::quorvel_ids::kInfoService;
    adapter->macAddressCharacteristicId = game::quorvel_ids::kCommandCharacteristic;
    adapter->dataServiceId = game::quorvel_ids::kDataService;
    adapter->dataTxCharacteristicId = game::quorvel_ids::kDataCharacteristic;

    player = &scene.CreateObject("Player");
    player->localPosition = {-9, -3, 0};
    player->AddComponent<testing_support::RecordingAnimator>();
    jump = &player->AddComponent<game::JumpController>();
    jump->jumpSettings->jumpSpeed = 5;
    jump->jumpSettings->hoverTime = 1;
    jump->jumpSettings->jumpType = game::JumpType::Double;
  }
  ~DeviceFixture() {
    eng.reset();
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
    std::error_code ignored;
    std::filesystem::remove(settingsPath, ignored);
  }

  // Wakes everything and runs the first frame (which starts every component).
  void Begin() {
    eng->scene().EndBuild();
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  // Steps until `done` holds; false if it did not within `maxFrames`.
  template <typename F>
  bool StepUntil(F done, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Connects through the link and waits for the first sample.
  void Connect() {
    adapter->Connect();
    ASSERT_TRUE(StepUntil([&] { return adapter->IsQuorvelInitialized(); }))
        << "state " << ToString(adapter->quorvelState()) << ": " << adapter->GetErrorString();
  }

  game::VirtualDeviceControl& device() { return *game::BleBackends::Of(*eng).virtualDevice(); }

  std::vector<Record> Of(const std::string& type) const {
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.type == type) out.push_back(r);
    return out;
  }
  std::vector<std::string> BytesWritten() const {
    std::vector<std::string> out;
    for (const Record& r : Of("ble.write")) out.push_back(r.Get("bytes"));
    return out;
  }
  std::vector<std::string> DeviceStates(const std::string& source) const {
    std::vector<std::string> out;
    for (const Record& r : Of("device"))
      if (r.Get("source") == source) out.push_back(r.Get("state"));
    return out;
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const std::string& l : log) n += l == line;
    return n;
  }
  double TotalSlept() const {
    double t = 0;
    for (double s : sleeps) t += s;
    return t;
  }

  std::string settingsPath;
  std::unique_ptr<engine::Engine> eng;
  game::GameState* state;
  engine::GameObject* deviceObject;
  game::QuorvelAdapter* adapter;
  game::QuorvelController* detector;
  engine::GameObject* player;
  game::JumpController* jump;
  std::vector<Record> records;
  std::vector<std::string> log;
  std::vector<double> sleeps;
  engine::CallbackList<double>::Subscription slept;
};

}  // namespace device_testing
