/*
 * Builds an engine with one link on top of a virtual device and lets a test run the same steps
 * against either back end. The constructor wires the chosen form and installs it, then runs a
 * frame to start the link; after that a test changes the device through Set and Inject, and moves
 * time on by stepping frames. Both forms take their time from the service's clock, so results
 * depend on frames and not on real time. Log lines go to a shared list through the global log
 * sink, so keep one fixture alive at a time.
 */
#pragma once
// A BluetoothAdapter on its own object, driving the virtual device through either back end:
// the virtual central in process, or the virtual bridge library loaded by path.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "game/device/virtual/virtual_bridge_api.h"
#include "game/device/virtual/virtual_central.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/device/bridge/win_ble_bridge.h"

namespace link_test {

enum class Backend { Central, Bridge };
// Becomes part of the generated test names, so it must stay letters and digits.
inline const char* Name(Backend b) { return b == Backend::Central ? "Central" : "Bridge"; }

inline const std::string kInfo{game::quorvel_ids::kInfoService};
inline const std::string kCommand{game::quorvel_ids::kCommandCharacteristic};
inline const std::string kData{game::quorvel_ids::kDataService};
inline const std::string kDataTx{game::quorvel_ids::kDataCharacteristic};
inline const std::string kBridgeLibrary = std::string(CHOMP_VIRTUAL_BRIDGE);
// Ends in the same device address as the central's id in DeviceId, but in lower case.
inline const std::string kBridgeDeviceId = "BluetoothLE#BluetoothLE00:1a:7d:da:71:13-c4:7e:0a:12:9b:01";

// Two services with one characteristic each, so a full connection maps four ids.
inline game::ServicesMap QuorvelServices() { return {{kInfo, {kCommand}}, {kData, {kDataTx}}}; }

// Receives like the device connection does: anything but 20 bytes is refused with its error.
struct Receiver {
  std::vector<int> fsr1;
  // The handler keeps a pointer to this receiver, which must stay in place as long as
  // notifications can arrive.
  game::ReceiveDataHandler Handler() {
    return [this](const std::uint8_t* data, std::int32_t length) {
      if (length != 20)
        throw engine::InvalidOperationError("Expected 20 bytes of data but received " + std::to_string(length));
      // Low byte first: a force of 2000 is 0x07D0, so data[1] is 0xD0 and data[2] is 0x07.
      fsr1.push_back(data[1] | (data[2] << 8));
    };
  }
};

class LinkFixture {
 public:
  explicit LinkFixture(Backend backend) : backend_(backend) {
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60.0;
    auto platform = std::make_unique<engine::NullPlatform>();
    // Taken before the engine becomes the owner. Slept and SetCanBlock use it, and it is valid as
    // long as the engine is.
    platform_ = platform.get();
    eng = std::make_unique<engine::Engine>(config, std::move(platform), std::make_shared<engine::Registry>());
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view line) { logs.emplace_back(line); });

    backends = std::make_shared<game::BleBackends>(*eng);
    if (backend == Backend::Central) {
      // Shared by the central and the control, so a setting made through one shows in the other.
      model = std::make_shared<game::VirtualQuorvel>();
      // A plain pointer: the service owns the central that holds this callback, and a shared
      // pointer would keep both alive for good.
      game::BleBackends* clock = backends.get();
      auto c = std::make_unique<game::VirtualCentral>(model, [clock] { return clock->Now(); });
      central = c.get();
      backends->Use(std::make_unique<game::CentralBackend>(std::move(c)));
      backends->SetVirtualDevice(std::make_unique<game::ModelDeviceControl>(model));
    } else {
      std::string error;
      auto bridge = game::WinBleBridge::Load(kBridgeLibrary, error);
      if (!bridge) ADD_FAILURE() << error;
      namespace vb = game::virtual_bridge;
      // Starts the library's device afresh, so that settings from an earlier fixture can't carry
      // over.
      reinterpret_cast<vb::ResetFn>(bridge->FindExtra(vb::kReset))();
      // The extra functions are looked up while the bridge is still at hand; below it moves into
      // the back end.
      set_ = reinterpret_cast<vb::SetFn>(bridge->FindExtra(vb::kSet));
      inject_ = reinterpret_cast<vb::InjectFn>(bridge->FindExtra(vb::kInject));
      auto control = game::BridgeDeviceControl::Find(*bridge);
      auto advance = reinterpret_cast<vb::AdvanceToFn>(bridge->FindExtra(vb::kAdvanceTo));
      auto backend = std::make_unique<game::BridgeBackend>(std::move(bridge));
      game::BleBackends* clock = backends.get();
      // The library can't read the service's clock, so its time is pushed forward before each
      // pump. Without this its samples and scan results would not come due.
      backend->SetBeforePump([advance, clock] { advance(clock->Now()); });
      backends->Use(std::move(backend));
      backends->SetVirtualDevice(std::move(control));
    }
    game::BleBackends::Install(*eng, backends);
    // Without noise, tests can compare a force exactly. It has to wait until the model or the
    // library's setter is in place.
    Set("noise", "off");

    link = &eng->scene().CreateObject("Link").AddComponent<game::BluetoothAdapter>();
    eng->Frame(0);  // starts the link
    // Drops the start-up lines, so that tests can count log lines from their own first call.
    logs.clear();
  }
  ~LinkFixture() {
    // The sink holds a pointer to this fixture, so it is cleared before the members go.
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
  }

  // A setting of the virtual device, in whichever form runs.
  void Set(const char* key, const char* value) {
    // The model exists just in the central form, so it also tells which form runs. A refused
    // setting ends this call, not the test.
    if (model) {
      ASSERT_TRUE(model->Set(key, value)) << key;
    } else {
      ASSERT_EQ(set_(key, value), 1) << key;
    }
  }
  void Inject(std::vector<std::uint8_t> bytes) {
    if (model)
      model->Inject(bytes);
    else
      inject_(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  game::VirtualDeviceControl& device() { return *backends->virtualDevice(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  // Steps until `done` holds, at most `maxFrames`; true when it held.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30) {
    // The default of 1800 frames is 30 s of game time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      eng->Frame(0);
    }
    // Looks once more, for a condition that the last frame made true.
    return done();
  }
  // True for a failed link as well: it says that the attempt is over, not how it ended.
  bool Settle() {
    return RunUntil([this] { return !link->IsInitializing(); });
  }
  bool Connect(const std::string& name = "Quorvel2", game::ServicesMap services = QuorvelServices()) {
    link->Initialize(name, services);
    return Settle() && link->IsInitialized();
  }
  // Needs the whole line to match, not a part of it.
  bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
  // The platform's form of a wanted id: braced on the bridge.
  std::string Reported(const std::string& id) const { return backend_ == Backend::Bridge ? "{" + id + "}" : id; }
  std::string DeviceId() const { return backend_ == Backend::Bridge ? kBridgeDeviceId : "C4:7E:0A:12:9B:01"; }
  // Seconds the platform was asked to sleep, which shows how long a blocking wait took.
  double Slept() const { return platform_->slept; }
  // False: the link runs as in a browser page, where nothing may block.
  void SetCanBlock(bool canBlock) { platform_->canBlock = canBlock; }

  std::unique_ptr<engine::Engine> eng;
  std::shared_ptr<game::BleBackends> backends;
  std::shared_ptr<game::VirtualQuorvel> model;  // central only
  game::VirtualCentral* central = nullptr;      // central only
  game::BluetoothAdapter* link = nullptr;
  std::vector<std::string> logs;

 private:
  Backend backend_;
  engine::NullPlatform* platform_;
  // Both stay null in the central form, where Set and Inject go to the model.
  game::virtual_bridge::SetFn set_ = nullptr;
  game::virtual_bridge::InjectFn inject_ = nullptr;
};

}  // namespace link_test
