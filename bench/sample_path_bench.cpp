// The sample path: one 20-byte notification in, the squeeze detector's decision out, on
// both back ends of the link. Reports nanoseconds and heap allocations per sample.
//
//   Central: the bytes enter through the data callback a BLE central calls (as a phone's
//            platform or BlueZ does), one sample per call.
//   Bridge:  the bytes enter through the bridge's PollData, drained by the link's polling
//            task inside a frame, `kPerFrame` samples per frame.
//
// Allocations are counted (every malloc, operator new's included, where the counter can see
// malloc; else operator new) only while the game handles a sample: for the central, around
// the callback; for the bridge, from PollData delivering a record until the link polls again.
//
//   Instructions: callgrind counts the instructions of 100,000 samples on each path, with its
//            instrumentation on only around them (`sample_path_bench --count=PATH` is what runs
//            under it), beside the floor: the least work a sample needs (decode the two force
//            readings, two 5-sample windows, the two threshold tests), written inline here.
//            Run on its own: build/bench/sample_path_bench --benchmark_filter=Instructions
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <new>
#include <fstream>
#include <map>
#include <string_view>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define CHOMP_HAVE_CALLGRIND 1
#else
#define CHOMP_HAVE_CALLGRIND 0
#endif

#include "app/device_choice.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/analytics/send_analytics.h"
#include "game/creatures/i_player_animator.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/link/ble_central.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "game/device/bridge/win_ble_bridge.h"
#include "game/flow/game_progress.h"
#include "game/flow/game_state.h"
#include "game/player/jump_controller.h"
#include "game/register_components.h"
#include "support/allocation_counter.h"

// ---------------------------------------------------------------- allocation counting

namespace {
std::atomic<bool>& gCounting = testing_support::AllocationCounting();
std::atomic<long>& gAllocations = testing_support::AllocationCount();
}  // namespace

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

// What the counter sees: every malloc where it can, else operator new only.
long Allocations() {
  return testing_support::CountsMalloc() ? testing_support::AllocationCount().load() : gAllocations.load();
}
void Counting(bool on) {
  gCounting.store(on, std::memory_order_relaxed);
  testing_support::AllocationCounting().store(on, std::memory_order_relaxed);
}

// Every sample a stream sends in one cycle, encoded once, so that the loops below measure
// the game and not the making of bytes.
struct EncodedStream {
  static constexpr int kCycle = 70;  // both streams repeat after 70 samples
  explicit EncodedStream(Stream stream) {
    for (int i = 0; i < kCycle; ++i) EncodeLevel(LevelAt(stream, i), bytes[i]);
  }
  const std::uint8_t* At(long i) const { return bytes[i % kCycle]; }
  // The samples in order, round and round, for loops whose own cost should not count.
  struct Cursor {
    const EncodedStream& stream;
    int i = 0;
    const std::uint8_t* Next() {
      const std::uint8_t* b = stream.bytes[i];
      if (++i == kCycle) i = 0;
      return b;
    }
  };
  std::uint8_t bytes[kCycle][20] = {};
};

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
// Whether PollData counts only while the game handles its sample (else the caller counts).
bool countPerSample = true;
std::int32_t PollData(game::DataRecord* r, std::int32_t) {
  if (countPerSample) Counting(false);  // the game is done with the last sample
  if (pending <= 0) return 0;
  --pending;
  static const EncodedStream steady(Stream::Steady), cycle(Stream::SqueezeCycle);
  std::memcpy(r->payload, (stream == Stream::Steady ? steady : cycle).At(sent++), 20);
  r->size = 20;
  if (countPerSample) Counting(true);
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
enum class Kind { Central, Bridge, Virtual };

class Game {
 public:
  explicit Game(bool bridge) : Game(bridge ? Kind::Bridge : Kind::Central) {}
  explicit Game(Kind kind) {
    engine::SetLogToStderr(false);
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    config.settingsPath = settingsPath_;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    if (kind == Kind::Virtual) {
      // The model streams at 1000 samples a second with no noise: a steady level.
      app::InstallDeviceBackend(*eng, "sim:rate=1000,noise=off");
    } else {
      auto backends = std::make_shared<game::BleBackends>(*eng);
      if (kind == Kind::Bridge) {
        backends->Use(
            std::make_unique<game::BridgeBackend>(std::make_unique<game::WinBleBridge>(bench_bridge::Functions())));
      } else {
        auto c = std::make_unique<BenchCentral>();
        central = c.get();
        backends->Use(std::make_unique<game::CentralBackend>(std::move(c)));
      }
      game::BleBackends::Install(*eng, backends);
    }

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

    const auto ready = kind == Kind::Virtual ? game::QuorvelState::Initialized : game::QuorvelState::WaitingForData;
    for (int i = 0; i < 2000 && adapter->quorvelState() != ready; ++i) eng->Frame(0);
    ready_ = adapter->quorvelState() == ready;
    state->SetJumpEnabled(true);
  }
  ~Game() {
    eng.reset();
    std::filesystem::remove(settingsPath_);
    engine::SetLogToStderr(true);
  }
  bool Ready() const { return ready_; }

  std::unique_ptr<engine::Engine> eng;
  BenchCentral* central = nullptr;
  game::GameState* state;
  game::QuorvelAdapter* adapter;
  game::QuorvelController* detector;
  game::JumpController* jump;

 private:
  bool ready_ = false;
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

// The central's data callback with what a platform hands over with each notification.
struct CentralFeed {
  explicit CentralFeed(Game& g) : game(g) {}
  void operator()(const std::uint8_t* bytes) const {
    game.central->data(address, characteristic, std::span<const std::uint8_t>(bytes, 20));
  }
  Game& game;
  const std::string address = "BE:NC:H0:00:00:01";
  const std::string characteristic = kDataTx;
};

void BM_SamplePath_Central(benchmark::State& s) {
  const Stream stream = static_cast<Stream>(s.range(0));
  const EncodedStream samples(stream);
  Game g(false);
  if (!g.Ready() || !g.central->data) {
    s.SkipWithError("the central did not subscribe");
    return;
  }
  const CentralFeed feed(g);
  long i = 0;
  // Warm up: the first sample completes the connection; the first squeeze jumps.
  for (; i < 64; ++i) feed(samples.At(i));
  const long before = Allocations();
  long count = 0;
  for (auto _ : s) {
    Counting(true);
    feed(samples.At(i++));
    Counting(false);
    ++count;
  }
  benchmark::DoNotOptimize(g.detector->squeezing());
  Report(s, 1, count, Allocations() - before);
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
  const long before = Allocations();
  long samples = 0;
  for (auto _ : s) {
    bench_bridge::pending = kPerFrame;
    g.eng->Frame(0);
    samples += kPerFrame;
  }
  Counting(false);
  benchmark::DoNotOptimize(g.detector->squeezing());
  Report(s, kPerFrame, samples, Allocations() - before);
}

// The virtual device as `--device sim` runs it: its model makes the samples and its central
// hands them over in the frame's pump. Every allocation of the frames is counted, the model's
// and the frame's own included, and divided by the samples delivered: an upper bound.
void BM_SamplePath_Virtual(benchmark::State& s) {
  Game g(Kind::Virtual);
  if (!g.Ready()) {
    s.SkipWithError("the virtual device did not connect");
    return;
  }
  long samples = 0;
  auto count = g.adapter->SubscribeQuorvelData([&](const game::QuorvelData&) { ++samples; });
  for (int i = 0; i < 60; ++i) g.eng->Frame(0);
  samples = 0;
  const long before = Allocations();
  long frames = 0;
  for (auto _ : s) {
    Counting(true);
    g.eng->Frame(0);
    Counting(false);
    ++frames;
  }
  const long allocations = Allocations() - before;
  s.counters["samples_per_frame"] = static_cast<double>(samples) / static_cast<double>(frames);
  s.counters["allocs_per_sample"] = samples ? static_cast<double>(allocations) / static_cast<double>(samples) : 0;
  s.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_SamplePath_Virtual);

// A steady frame of the device stack with the link up and nothing arriving: what the link
// (BluetoothAdapter) and the connection cost a frame, on the bridge (polled every frame) and on
// a central.
void BM_DeviceFrame(benchmark::State& s) {
  Game g(s.range(0) != 0);
  if (!g.Ready()) {
    s.SkipWithError("the device did not connect");
    return;
  }
  // One sample completes the connection; then the stream pauses.
  if (g.central) {
    std::uint8_t bytes[20] = {};
    EncodeLevel(20000, bytes);
    g.central->data("BE:NC:H0:00:00:01", kDataTx, bytes);
  } else {
    bench_bridge::pending = 1;
  }
  g.eng->Frame(0);
  bench_bridge::pending = 0;
  bench_bridge::countPerSample = false;
  for (int i = 0; i < 120; ++i) g.eng->Frame(0);  // past the real-time command's second
  if (!g.adapter->IsQuorvelInitialized()) {
    s.SkipWithError("the connection did not complete");
    return;
  }
  const long before = Allocations();
  long frames = 0;
  for (auto _ : s) {
    Counting(true);
    g.eng->Frame(0);
    Counting(false);
    ++frames;
  }
  s.counters["allocs_per_frame"] = static_cast<double>(Allocations() - before) / static_cast<double>(frames);
  bench_bridge::countPerSample = true;
}
BENCHMARK(BM_DeviceFrame)->ArgName("bridge")->Arg(0)->Arg(1);

BENCHMARK(BM_SamplePath_Central)->Arg(static_cast<int>(Stream::Steady))->Arg(static_cast<int>(Stream::SqueezeCycle))
    ->ArgName("squeezing");
BENCHMARK(BM_SamplePath_Bridge)->Arg(static_cast<int>(Stream::Steady))->Arg(static_cast<int>(Stream::SqueezeCycle))
    ->ArgName("squeezing");

// ---------------------------------------------------------------- instructions (callgrind)

// The least a sample can cost: the two force readings decoded, each added to a 5-sample
// ring with its sum, and the level tested against the two thresholds.
struct FloorDetector {
  std::uint16_t ring1[5] = {}, ring2[5] = {};
  int head = 0, count = 0;
  std::int64_t sum1 = 0, sum2 = 0;
  bool squeezing = false;
  int decisions = 0;

  void Sample(const std::uint8_t* b) {
    const std::uint16_t fsr1 = static_cast<std::uint16_t>(b[1] | b[2] << 8);
    const std::uint16_t fsr2 = static_cast<std::uint16_t>(b[3] | b[4] << 8);
    if (count == 5) {
      sum1 -= ring1[head];
      sum2 -= ring2[head];
    } else {
      ++count;
    }
    ring1[head] = fsr1;
    ring2[head] = fsr2;
    sum1 += fsr1;
    sum2 += fsr2;
    if (++head == 5) head = 0;
    if (count < 5) return;
    const float level = (static_cast<float>(sum1) / 5 + static_cast<float>(sum2) / 5) * 0.5f;
    if (squeezing ? level > 0 && level < 30000 : level >= 35000) {
      squeezing = !squeezing;
      head = count = 0;
      sum1 = sum2 = 0;
      ++decisions;
    }
  }
};

constexpr long kCountedSamples = 100'000;

void StartCounting() {
#if CHOMP_HAVE_CALLGRIND
  CALLGRIND_START_INSTRUMENTATION;
#endif
}
void StopCounting() {
#if CHOMP_HAVE_CALLGRIND
  CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

// One path's samples with the instrumentation on around them only; runs under callgrind.
int CountPath(const std::string& path) {
  const bool squeezing = path.ends_with("-squeezing");
  const std::string base = squeezing ? path.substr(0, path.size() - 10) : path;
  const Stream stream = squeezing ? Stream::SqueezeCycle : Stream::Steady;
  const EncodedStream samples(stream);
  if (base == "floor") {
    FloorDetector floor;
    EncodedStream::Cursor next{samples};
    for (long i = 0; i < 64; ++i) floor.Sample(next.Next());
    StartCounting();
    for (long i = 0; i < kCountedSamples; ++i) floor.Sample(next.Next());
    StopCounting();
    benchmark::DoNotOptimize(floor.decisions);
    return 0;
  }
  if (base == "platform") {
    // What a central pays to hand a notification to any callback: the loop, one indirect call
    // (a std::function of the data callback's form), and an empty receiver.
    game::DataCallback::Callable data = [](const std::string&, const std::string&, std::span<const std::uint8_t> b) {
      benchmark::DoNotOptimize(b.data());
    };
    const std::string address = "BE:NC:H0:00:00:01";
    EncodedStream::Cursor next{samples};
    StartCounting();
    for (long i = 0; i < kCountedSamples; ++i) data(address, kDataTx, std::span<const std::uint8_t>(next.Next(), 20));
    StopCounting();
    return 0;
  }
  if (base == "central") {
    Game g(false);
    if (!g.Ready() || !g.central->data) return 1;
    const CentralFeed feed(g);
    EncodedStream::Cursor next{samples};
    for (long i = 0; i < 64; ++i) feed(next.Next());
    StartCounting();
    for (long i = 0; i < kCountedSamples; ++i) feed(next.Next());
    StopCounting();
    return 0;
  }
  if (base == "bridge") {
    bench_bridge::stream = stream;
    bench_bridge::sent = 0;
    Game g(true);
    if (!g.Ready()) return 1;
    bench_bridge::pending = 64;
    g.eng->Frame(0);
    StartCounting();
    for (long n = 0; n < kCountedSamples; n += kPerFrame) {
      bench_bridge::pending = kPerFrame;
      g.eng->Frame(0);
    }
    StopCounting();
    return 0;
  }
  std::fprintf(stderr, "sample_path_bench: unknown path %s\n", path.c_str());
  return 2;
}

// The instructions callgrind counted in `file` (its "totals:" or "summary:" line).
long CallgrindTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long total = -1;
  while (std::getline(in, line))
    if (line.starts_with("totals:") || line.starts_with("summary:")) total = std::atol(line.c_str() + line.find(':') + 1);
  return total;
}

void BM_SamplePath_Instructions(benchmark::State& s) {
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
    s.SkipWithError("valgrind is not installed (Debian: valgrind)");
    return;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("chomp-callgrind-" + std::to_string(::getpid()) + ".out")).string();
  // The bridge's figure holds its share of the frame (256 samples a frame).
  const char* paths[] = {"floor", "platform", "central", "central-squeezing", "bridge", "bridge-squeezing"};
  std::map<std::string, double> perSample;
  for (auto _ : s) {
    for (const char* path : paths) {
      const std::string command = "valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=" + out + " " +
                                  self + " --count=" + path + " >/dev/null 2>&1";
      const long total = std::system(command.c_str()) == 0 ? CallgrindTotal(out) : -1;
      std::filesystem::remove(out);
      if (total < 0) {
        s.SkipWithError(("callgrind did not count " + std::string(path)).c_str());
        return;
      }
      perSample[path] = static_cast<double>(total) / static_cast<double>(kCountedSamples);
    }
  }
  for (const auto& [path, n] : perSample) s.counters[path + "_instr"] = n;
  // Ours: from the central's data callback to the decision.
  s.counters["central_ours_instr"] = perSample["central"] - perSample["platform"];
  s.counters["central_vs_floor"] = perSample["central"] / perSample["floor"];
  s.counters["bridge_vs_floor"] = perSample["bridge"] / perSample["floor"];
}
BENCHMARK(BM_SamplePath_Instructions)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--count=")) return CountPath(std::string(argv[i] + 8));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
