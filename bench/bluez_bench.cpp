// The BlueZ back end against the fake bluetoothd on a private bus, pumped at 60 frames per
// second of real time while the device streams 100 samples per second:
//
//   BM_BluezNotificationToDecision  real time from the fake's notification (its send time
//       travels in the sample) to the squeeze detector's decision in the game, for the sample
//       that starts each squeeze, and for every sample delivered; median and 99th percentile.
//   BM_BluezPumpPerFrame  the cost of one frame's bus pump (every reply and signal of the
//       frame, the link's, the connection's and the detector's work on each sample included),
//       wall and thread CPU time, the cost of a pump with nothing to do, and heap allocations
//       per notification on that path, every malloc counted (sd-bus's own included); beside
//       it the floor: what a second bus connection with the same match rule and a handler that
//       does nothing allocates per signal, sd-bus and sdbus-c++ alone.
//
// Needs dbus-daemon and /usr/bin/python3 with python3-dbus and python3-gi.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <new>
#include <thread>

#include "../tests/game/device/bluez/fake_bluez/fake_bluez.h"
#include "../tests/support/game_fixture.h"
#include "app/device_choice.h"
#include "engine/core/log.h"
#include "game/device/bluez/bluez_central.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/central_backend.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/device/quorvel/quorvel_ids.h"
#include "support/allocation_counter.h"

namespace {
std::atomic<bool>& counting = testing_support::AllocationCounting();
std::atomic<long>& allocations = testing_support::AllocationCount();
}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kQuorvel = "C0:FF:EE:00:00:01";
constexpr double kFrame = 1.0 / 60;

// CLOCK_MONOTONIC nanoseconds the fake wrote into bytes 7..14 (the accelerometer and the
// first gyroscope field).
std::int64_t SentAt(const game::QuorvelData& d) {
  const auto u = [](std::int16_t v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
  return static_cast<std::int64_t>(u(d.accelX) | u(d.accelY) << 16 | u(d.accelZ) << 32 | u(d.gyroX) << 48);
}
double ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The game's device object over BlueZ, connected and streaming.
struct Rig {
  chomp_test::FakeBluez fake;
  testing_support::GameFixture game{kFrame};
  game::QuorvelAdapter* adapter = nullptr;
  game::QuorvelController* detector = nullptr;
  game::BluezCentral* central = nullptr;
  Clock::time_point nextFrame = Clock::now();

  Rig() {
    engine::SetLogEnabled(false);
    fake.AddAdapter({{"name", "hci0"}});
    fake.AddDevice("hci0", chomp_test::QuorvelDevice(kQuorvel, "Quorvel2", 100));
    app::InstallDeviceBackend(*game.eng, "bluez");
    central = &static_cast<game::BluezCentral&>(
        dynamic_cast<game::CentralBackend&>(game::BleBackends::Of(*game.eng).backend()).central());
    auto& device = game.eng->scene().CreateObject("Device");
    adapter = &device.AddComponent<game::QuorvelAdapter>();
    detector = &device.AddComponent<game::QuorvelController>();
    adapter->infoServiceId = game::quorvel_ids::kInfoService;
    adapter->macAddressCharacteristicId = game::quorvel_ids::kCommandCharacteristic;
    adapter->dataServiceId = game::quorvel_ids::kDataService;
    adapter->dataTxCharacteristicId = game::quorvel_ids::kDataCharacteristic;
    game.Begin();
    adapter->Connect();
    const auto limit = Clock::now() + std::chrono::seconds(15);
    while (!adapter->IsQuorvelInitialized() && Clock::now() < limit) Frame();
  }
  ~Rig() {
    game.eng.reset();
    engine::SetLogEnabled(true);
  }
  bool Ready() const { return adapter->IsQuorvelInitialized(); }

  // One frame at the 60 Hz cadence; `pump` runs first, so it takes the frame's whole traffic.
  template <typename Pump>
  void Frame(Pump&& pump) {
    std::this_thread::sleep_until(nextFrame);
    nextFrame += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    pump();
    game.Step();
  }
  void Frame() {
    Frame([] {});
  }
};

void BM_BluezNotificationToDecision(benchmark::State& state) {
  Rig rig;
  if (!rig.Ready()) {
    state.SkipWithError("the game did not connect to the fake bluetoothd");
    return;
  }
  std::vector<double> decisions, deliveries;
  bool wasSqueezing = false;
  // Subscribed after the detector, so it runs right after the detector took the same sample.
  auto watch = rig.adapter->SubscribeQuorvelData([&](const game::QuorvelData& d) {
    const double ms = static_cast<double>(NowNs() - SentAt(d)) / 1e6;
    deliveries.push_back(ms);
    if (rig.detector->squeezing() && !wasSqueezing) decisions.push_back(ms);
    wasSqueezing = rig.detector->squeezing();
  });
  for (auto _ : state) {
    // Squeeze and release, 150 ms each, for 20 s: about 65 squeezes and 2000 samples.
    const auto end = Clock::now() + std::chrono::seconds(20);
    bool high = false;
    auto toggle = Clock::now();
    while (Clock::now() < end) {
      if (Clock::now() >= toggle) {
        high = !high;
        rig.fake.SetLevel(kQuorvel, high ? 45000 : 1000, high ? 45000 : 1000);
        toggle += std::chrono::milliseconds(150);
      }
      rig.Frame();
    }
  }
  state.counters["squeezes"] = static_cast<double>(decisions.size());
  state.counters["decision_p50_ms"] = Percentile(decisions, 0.5);
  state.counters["decision_p99_ms"] = Percentile(decisions, 0.99);
  state.counters["samples"] = static_cast<double>(deliveries.size());
  state.counters["sample_p50_ms"] = Percentile(deliveries, 0.5);
  state.counters["sample_p99_ms"] = Percentile(deliveries, 0.99);
}
BENCHMARK(BM_BluezNotificationToDecision)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BluezPumpPerFrame(benchmark::State& state) {
  Rig rig;
  if (!rig.Ready()) {
    state.SkipWithError("the game did not connect to the fake bluetoothd");
    return;
  }
  std::vector<double> costs, cpu, idle;
  long messages = 0;
  long samples = 0;
  auto count = rig.adapter->SubscribeQuorvelData([&](const game::QuorvelData&) { ++samples; });
  // The floor: the same signals to a connection that only receives them.
  auto floorBus = sdbus::createSystemBusConnection();
  long floorSignals = 0;
  auto floorMatch = floorBus->addMatch(
      "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "path_namespace='/org/bluez'",
      [&](sdbus::Message&) { ++floorSignals; });
  long ours = 0, floor = 0;
  for (auto _ : state) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      rig.Frame([&] {
        const long n0 = allocations;
        counting = true;
        const double cpuStart = ThreadCpuMicroseconds();
        const auto start = Clock::now();
        rig.central->Pump();
        costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        cpu.push_back(ThreadCpuMicroseconds() - cpuStart);
        counting = false;
        ours += allocations - n0;
        const long f0 = allocations;
        counting = true;
        while (floorBus->processPendingRequest()) {
        }
        counting = false;
        floor += allocations - f0;
        messages += rig.central->LastPumpMessages();
        // Again at once: what a frame with nothing on the bus costs.
        const double idleStart = ThreadCpuMicroseconds();
        rig.central->Pump();
        idle.push_back(ThreadCpuMicroseconds() - idleStart);
      });
    }
  }
  double sum = 0;
  for (double c : costs) sum += c;
  state.counters["frames"] = static_cast<double>(costs.size());
  state.counters["notifications_per_frame"] = costs.empty() ? 0 : static_cast<double>(samples) / costs.size();
  state.counters["pump_mean_us"] = costs.empty() ? 0 : sum / costs.size();
  state.counters["pump_p50_us"] = Percentile(costs, 0.5);
  state.counters["pump_p99_us"] = Percentile(costs, 0.99);
  state.counters["pump_cpu_p50_us"] = Percentile(cpu, 0.5);
  state.counters["pump_cpu_p99_us"] = Percentile(cpu, 0.99);
  state.counters["idle_pump_cpu_p50_us"] = Percentile(idle, 0.5);
  state.counters["allocs_per_notification"] = samples ? static_cast<double>(ours) / samples : 0;
  // Without malloc counted (under a sanitizer) both figures are operator new's only.
  state.counters["counts_malloc"] = testing_support::CountsMalloc() ? 1 : 0;
  state.counters["floor_allocs_per_signal"] = floorSignals ? static_cast<double>(floor) / floorSignals : 0;
  state.counters["floor_signals"] = static_cast<double>(floorSignals);
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_BluezPumpPerFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
