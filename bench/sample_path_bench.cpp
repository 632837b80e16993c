// The sample path: one 20-byte notification in, the squeeze detector's decision out, on
// both back ends of the link. Reports nanoseconds and heap allocations per sample.
//
//   Central: the bytes enter through the data callback a BLE central calls (as a phone's
//            platform or BlueZ does), one sample per call.
//   Bridge:  the bytes enter through the bridge's PollData, drained by the link's polling
//            task inside a frame, `kPerFrame` samples per frame.
//
// Allocations are counted by a replaced global operator new, only while the game handles a
// sample: for the central, around the callback; for the bridge, from PollData delivering a
// record until the link polls again.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <new>
#include <unistd.h>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/analytics/send_analytics.h"
#include "game/creatures/i_player_animator.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/ble_central.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/quorvel/quorvel_controller.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "game/device/bridge/win_ble_bridge.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"

// ---------------------------------------------------------------- allocation counting

// The replaced operators pair malloc with free throughout; inlined into this file, GCC
// takes the free for a mismatch with operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kInfo{game::quorvel_ids::kInfoService};
const std::string kCommand{game::quorvel_ids::kCommandCharacteristic};
const std::string kData{game::quorvel_ids::kDataService};
const std::string kDataTx{game::quorvel_ids::kDataCharacteristic};

// The levels the device sends: steady below the thresholds, or a squeeze and a release
// every five samples each.
enum class Stream { Steady, SqueezeCycle };

int LevelAt(Stream stream, long i) {
  if (stream == Stream::Steady) return 20000 + static_cast<int>(i % 7) * 100;
  return (i / 5) % 2 == 0 ? 36000 : 20000;
}

void EncodeLevel(int level, std::uint8_t* bytes20) {
  game::QuorvelData d;
  d.fsr1 = d.fsr2 = static_cast<std::uint16_t>(level);
  d.temp = 2450;
  d.accelZ = 16384;
  game::quorvel_wire::EncodeSample(d, bytes20);
}

class SilentAnimator : public engine::Component, public game::IPlayerAnimator {
 public:
  void SetNextCombination(const game::CombinationType&) override {}
  void SetCombination(const game::CombinationType&) override {}
  void StartEat() override {}
  void Eating() override {}
  void EndEat() override {}
  void StartDie() override {}
  void StartJump() override {}
  void StartDoubleJump() override {}
  void StartFly() override {}
  void StartFall() override {}
  void StartLand() override {}
};

// A central that finds the device at once and hands the bench the data callback.
class BenchCentral : public game::BleCentral {
 public:
  std::string Name() const override { return "bench central"; }
  void Pump() override {
    while (!due_.empty()) {
      auto fn = std::move(due_.front());
      due_.pop_front();
      fn();
    }
  }
  void Initialize(bool, bool, DoneCallback onSuccess, ErrorCallback) override { due_.push_back(onSuccess); }
  void DeInitialize(DoneCallback onDone) override {
    if (onDone) due_.push_back(onDone);
  }
  void ScanForPeripherals(const std::vector<std::string>&, FoundCallback onFound, FoundWithAdvertisementCallback,
                          bool, bool, int) override {
    due_.push_back([onFound] { onFound("BE:NC:H0:00:00:01", "Quorvel2"); });
  }
  void StopScan() override {}
  void ConnectToPeripheral(const std::string& address, AddressCallback onConnected, ServiceCallback onService,
                           CharacteristicCallback onCharacteristic, AddressCallback) override {
    due_.push_back([=] {
      onConnected(address);
      onService(address, kInfo);
      onCharacteristic(address, kInfo, kCommand);
      onService(address, kData);
      onCharacteristic(address, kData, kDataTx);
    });
  }
  void SubscribeCharacteristicWithDeviceAddress(const std::string&, const std::string&, const std::string&,
                                                NotificationStateCallback, DataCallback onData) override {
    data = std::move(onData);
  }
  void WriteCharacteristic(const std::string&, const std::string&, const std::string&, std::span<const std::uint8_t>,
                           bool, WriteDoneCallback) override {}
  void DisconnectPeripheral(const std::string& address, AddressCallback onDisconnected) override {
    due_.push_back([=] { onDisconnected(address); });
  }

  DataCallback data;

 private:
  std::deque<std::function<void()>> due_;
};

// A bridge over functions of this program: the device is found at once, its two services
// and characteristics follow, and PollData hands out `pending` samples.
namespace bench_bridge {
std::deque<std::u16string> serviceReports, characteristicReports;
bool deviceReported = false;
long pending = 0;
long sent = 0;
Stream stream = Stream::Steady;

std::u16string Braced(const std::string& id) { return game::ToUtf16(game::quorvel_ids::Braced(id)); }

void StartDeviceScan() { deviceReported = false; }
std::int32_t PollDevice(game::DeviceRecord* r, std::int32_t) {
  if (deviceReported) return 0;
  deviceReported = true;
  *r = game::DeviceRecord{};
  game::CopyUtf8ToUtf16(r->id, "BluetoothLE#bench");
  game::CopyUtf8ToUtf16(r->name, "Quorvel2");
  return 1;
}
void StopDeviceScan() {}
void ScanServices(const char16_t*) { serviceReports = {Braced(kInfo), Braced(kData)}; }
std::int32_t PollService(game::ServiceRecord* r, std::int32_t) {
  if (serviceReports.empty()) return 2;
  *r = game::ServiceRecord{};
  game::CopyUtf16(r->uuid, serviceReports.front());
  serviceReports.pop_front();
  return 1;
}
void ScanCharacteristics(const char16_t*, const char16_t* service) {
  characteristicReports = {game::FromUtf16(service, 100) == game::quorvel_ids::Braced(kInfo) ? Braced(kCommand)
                                                                                            : Braced(kDataTx)};
}
std::int32_t PollCharacteristic(game::CharacteristicRecord* r, std::int32_t) {
  if (characteristicReports.empty()) return 2;
  *r = game::CharacteristicRecord{};
  game::CopyUtf16(r->uuid, characteristicReports.front());
  characteristicReports.pop_front();
  return 1;
}
std::int32_t SubscribeCharacteristic(const char16_t*, const char16_t*, const char16_t*, std::int32_t) { return 1; }
std::int32_t PollData(game::DataRecord* r, std::int32_t) {
  gCounting.store(false, std::memory_order_relaxed);  // the game is done with the last sample
  if (pending <= 0) return 0;
  --pending;
  EncodeLevel(LevelAt(stream, sent++), r->payload);
  r->size = 20;
  gCounting.store(true, std::memory_order_relaxed);
  return 1;
}
std::int32_t SendData(const game::DataRecord*, std::int32_t) { return 1; }
void Quit() {}

game::WinBleBridgeFunctions Functions() {
  game::WinBleBridgeFunctions f;
  f.StartDeviceScan = StartDeviceScan;
  f.PollDevice = PollDevice;
  f.StopDeviceScan = StopDeviceScan;
  f.ScanServices = ScanServices;
  f.PollService = PollService;
  f.ScanCharacteristics = ScanCharacteristics;
  f.PollCharacteristic = PollCharacteristic;
  f.SubscribeCharacteristic = SubscribeCharacteristic;
  f.PollData = PollData;
  f.SendData = SendData;
  f.Quit = Quit;
  return f;
}
}  // namespace bench_bridge

// The game's device stack in a small scene: run state, the connection with the detector,
// and a player whose jump controller takes the decisions.
class Game {
 public:
  explicit Game(bool bridge) {
    engine::SetLogToStderr(false);
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    config.settingsPath = settingsPath_;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    auto backends = std::make_shared<game::BleBackends>(*eng);
    if (bridge) {
      backends->Use(std::make_unique<game::BridgeBackend>(std::make_unique<game::WinBleBridge>(bench_bridge::Functions())));
    } else {
      auto c = std::make_unique<BenchCentral>();
      central = c.get();
      backends->Use(std::make_unique<game::CentralBackend>(std::move(c)));
    }
    game::BleBackends::Install(*eng, backends);

    engine::Scene& scene = eng->scene();
    scene.BeginBuild();
    auto& stateObject = scene.CreateObject("GameState");
    stateObject.AddComponent<game::GameProgress>().progressStates.resize(1);
    state = &stateObject.AddComponent<game::GameState>();
    stateObject.AddComponent<game::SendAnalytics>();
    auto& device = scene.CreateObject("Device");
    adapter = &device.AddComponent<game::QuorvelAdapter>();
    detector = &device.AddComponent<game::QuorvelController>();
    adapter->infoServiceId = kInfo;
    adapter->macAddressCharacteristicId = kCommand;
    adapter->dataServiceId = kData;
    adapter->dataTxCharacteristicId = kDataTx;
    adapter->connectOnStart = true;
    auto& player = scene.CreateObject("Player");
    player.AddComponent<SilentAnimator>();
    jump = &player.AddComponent<game::JumpController>();
    // One jump and then nothing in the air: the decisions go on, their effects stop.
    jump->jumpSettings->jumpSpeed = 5;
    jump->jumpSettings->hoverTime = 0;
    jump->jumpSettings->jumpType = game::JumpType::Single;
    scene.EndBuild();

    for (int i = 0; i < 400 && adapter->quorvelState() != game::QuorvelState::WaitingForData; ++i) eng->Frame(0);
    state->jumpEnabled = true;
  }
  ~Game() {
    eng.reset();
    std::filesystem::remove(settingsPath_);
    engine::SetLogToStderr(true);
  }
  bool Ready() const { return adapter->quorvelState() == game::QuorvelState::WaitingForData; }

  std::unique_ptr<engine::Engine> eng;
  BenchCentral* central = nullptr;
  game::GameState* state;
  game::QuorvelAdapter* adapter;
  game::QuorvelController* detector;
  game::JumpController* jump;

 private:
  std::string settingsPath_ = (std::filesystem::temp_directory_path() /
                               ("chomp-sample-bench-" + std::to_string(::getpid()) + ".json"))
                                  .string();
};

void Report(benchmark::State& s, long samplesPerIteration, long samples, long allocations) {
  s.SetItemsProcessed(samples);
  s.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(samplesPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  s.counters["allocs_per_sample"] = static_cast<double>(allocations) / static_cast<double>(samples);
}

void BM_SamplePath_Central(benchmark::State& s) {
  const Stream stream = static_cast<Stream>(s.range(0));
  Game g(false);
  if (!g.Ready() || !g.central->data) {
    s.SkipWithError("the central did not subscribe");
    return;
  }
  // What a platform hands over with each notification, made once.
  const std::string address = "BE:NC:H0:00:00:01";
  const std::string characteristic = kDataTx;
  std::uint8_t bytes[20] = {};
  long i = 0;
  // Warm up: the first sample completes the connection; the first squeeze jumps.
  for (; i < 64; ++i) {
    EncodeLevel(LevelAt(stream, i), bytes);
    g.central->data(address, characteristic, bytes);
  }
  const long before = gAllocations.load();
  long samples = 0;
  for (auto _ : s) {
    EncodeLevel(LevelAt(stream, i++), bytes);
    gCounting.store(true, std::memory_order_relaxed);
    g.central->data(address, characteristic, bytes);
    gCounting.store(false, std::memory_order_relaxed);
    ++samples;
  }
  benchmark::DoNotOptimize(g.detector->squeezing());
  Report(s, 1, samples, gAllocations.load() - before);
}

constexpr long kPerFrame = 256;

void BM_SamplePath_Bridge(benchmark::State& s) {
  bench_bridge::stream = static_cast<Stream>(s.range(0));
  bench_bridge::sent = 0;
  Game g(true);
  if (!g.Ready()) {
    s.SkipWithError("the bridge did not connect");
    return;
  }
  bench_bridge::pending = 64;  // warm up, as above
  g.eng->Frame(0);
  const long before = gAllocations.load();
  long samples = 0;
  for (auto _ : s) {
    bench_bridge::pending = kPerFrame;
    g.eng->Frame(0);
    samples += kPerFrame;
  }
  gCounting.store(false);
  benchmark::DoNotOptimize(g.detector->squeezing());
  Report(s, kPerFrame, samples, gAllocations.load() - before);
}

BENCHMARK(BM_SamplePath_Central)->Arg(static_cast<int>(Stream::Steady))->Arg(static_cast<int>(Stream::SqueezeCycle))
    ->ArgName("squeezing");
BENCHMARK(BM_SamplePath_Bridge)->Arg(static_cast<int>(Stream::Steady))->Arg(static_cast<int>(Stream::SqueezeCycle))
    ->ArgName("squeezing");

}  // namespace

BENCHMARK_MAIN();
