// The BlueZ central against the fake bluetoothd on a private bus.
#include "game/device/bluez/bluez_central.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "game/device/bluez/fake_bluez/fake_bluez.h"

namespace {

using chomp_test::FakeBluez;
using chomp_test::kQuorvelCommandCharacteristic;
using chomp_test::kQuorvelDataCharacteristic;
using chomp_test::kQuorvelDataService;
using chomp_test::kQuorvelInfoService;
using game::BluezCentral;

// Reports are matched against these strings exactly, and the fake's state is keyed by them under
// `devices`.
constexpr const char* kQuorvel = "C0:FF:EE:00:00:01";
constexpr const char* kDecoy = "C0:FF:EE:00:00:02";

// A test sets up the fake first, then calls MakeCentral, then Initialize, and only then scans or
// connects. `central` is null until MakeCentral, and nothing here pumps it except PumpUntil.
class BluezCentralTest : public ::testing::Test {
 protected:
  explicit BluezCentralTest(bool withBluetoothd = true) : fake(withBluetoothd) {
    engine::SetLogToStderr(false);
    // The sink holds `this`, so it has to be removed before the fixture dies. The line comes as a
    // view and is copied into `log`, where it can be searched after the logging call has returned.
    engine::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  // The central goes first, by hand: `log` is declared after it and would otherwise be destroyed
  // before it, leaving the sink to append to a dead vector if the central logs on its way out.
  // Only then is the sink cleared.
  ~BluezCentralTest() override {
    central.reset();
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
  }

  // Any `now` in the options is overwritten, so timeouts run on the fixture's clock. A second call
  // builds the new central before the old one is destroyed.
  void MakeCentral(BluezCentral::Options options = {}) {
    options.now = [this] { return clock; };
    central = std::make_unique<BluezCentral>(std::move(options));
  }

  // Pumps about every 5 ms of real time (the fake runs on a real clock) until `done`, for at
  // most `seconds`. The central's own clock moves with it.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 5) {
    // The limit is real time, while `clock` gains a fixed 0.005 per round however long the round
    // took. As each sleep lasts at least 5 ms, the central's clock can lag behind real time but
    // not overtake it.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::duration<double>(seconds);
    for (;;) {
      central->Pump();
      // Checked after the pump and before the limit, so there is at least one pump, and a
      // condition met in the last round still counts.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      clock += 0.005;
    }
  }
  // The condition is never met, so this runs for the full time; the false it gets back means
  // nothing and is dropped.
  void PumpFor(double seconds) {
    PumpUntil([] { return false; }, seconds);
  }

  // Initialises and returns the error text, or "" on success. Later errors land in `errors`.
  std::string Initialize() {
    bool done = false;
    // Errors from earlier calls stay in the vector, so a new answer is recognised by growth past
    // this count, not by the vector being non-empty.
    const std::size_t before = errors.size();
    // The error callback captures the fixture and no locals, because it can fire long after this
    // function has returned, as when the adapter is switched off later.
    central->Initialize(
        true, false, [&done] { done = true; }, [this](const std::string& e) { errors.push_back(e); });
    // Silence gets a text of its own, since an empty string would pass for success.
    if (!PumpUntil([&] { return done || errors.size() > before; })) return "(no answer)";
    return errors.size() > before ? errors.back() : std::string();
  }

  // The adapter has to come first, as each device is added to it by name.
  void AddQuorvelAndDecoy() {
    fake.AddAdapter({{"name", "hci0"}});
    fake.AddDevice("hci0", chomp_test::QuorvelDevice(kQuorvel, "Quorvel2"));
    fake.AddDevice("hci0", chomp_test::DecoyDevice(kDecoy, "Headphones"));
  }

  // Scans until the device is reported, stops and connects; the reports go to `reports`
  // (the disconnect report may come much later).
  const std::vector<std::string>& ConnectTo(const std::string& address) {
    // Cleared so that the count of five below covers this connection alone, also when a test
    // connects twice.
    reports.clear();
    bool found = false;
    // `|=` keeps the flag set when the decoy is reported after the wanted device.
    central->ScanForPeripherals({}, [&](const std::string& a, const std::string&) { found |= a == address; },
                                nullptr, false, true, 255);
    // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions returning
    // void.
    EXPECT_TRUE(PumpUntil([&] { return found; }));
    // The scan callback refers to the local `found`, so the scan has to end before this function
    // returns.
    central->StopScan();
    central->ConnectToPeripheral(
        address, [this](const std::string& a) { reports.push_back("connected " + a); },
        [this](const std::string&, const std::string& s) { reports.push_back("service " + s); },
        [this](const std::string&, const std::string& s, const std::string& c) {
          reports.push_back("characteristic " + s + " " + c);
        },
        [this](const std::string& a) { reports.push_back("disconnected " + a); });
    // Five is one connection, two services and one characteristic for each, which is what the
    // Quorvel device offers. A device with fewer would run into the time limit here.
    EXPECT_TRUE(PumpUntil([&] { return reports.size() >= 5; }));
    // This is a reference to the member, so it shows later reports too, and the next ConnectTo
    // empties it.
    return reports;
  }

  // Declared first and so destroyed last: the fake bluetoothd outlives the central that talks to
  // it.
  FakeBluez fake;
  // Seconds, as the central sees them. It stands still unless PumpUntil is running.
  double clock = 0;
  std::unique_ptr<BluezCentral> central;
  std::vector<std::string> log;
  std::vector<std::string> errors;
  std::vector<std::string> reports;
};

// --- Initialising -------------------------------------------------------------------------------

struct AdapterCase {
  // Becomes the suffix of the test's name, so gtest allows only letters, digits and underscores.
  const char* name;
  std::vector<nlohmann::json> adapters;
  std::string expected;  // "" for success
  // Object path of the adapter that should be chosen; when empty, the path is not checked.
  std::string adapterInUse;
};

class BluezInitializeTest : public BluezCentralTest, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(BluezInitializeTest, ReportsTheAdapterStateInPlainWords) {
  for (const auto& a : GetParam().adapters) fake.AddAdapter(a);
  BluezCentral::Options options;
  // With a folder that does not exist, a Bluetooth switch on the machine running the tests cannot
  // change the expected text.
  options.rfkillRoot = "/nonexistent";
  MakeCentral(options);
  EXPECT_EQ(Initialize(), GetParam().expected);
  // Status repeats the error text word for word; only success has a wording of its own.
  EXPECT_EQ(central->Status(), GetParam().expected.empty() ? "Bluetooth ready" : GetParam().expected);
  if (!GetParam().adapterInUse.empty()) {
    EXPECT_EQ(central->AdapterPath(), GetParam().adapterInUse);
  }
}

// In the last case hci0 is off and hci1 is on: the result must be success on /org/bluez/hci1, with
// no complaint about hci0.
INSTANTIATE_TEST_SUITE_P(
    Adapters, BluezInitializeTest,
    ::testing::Values(
        AdapterCase{"None", {}, "No Bluetooth adapter found", ""},
        AdapterCase{"Off", {{{"name", "hci0"}, {"powered", false}, {"powerState", "off"}}},
                    "Bluetooth is switched off (adapter hci0)", ""},
        AdapterCase{"Blocked", {{{"name", "hci0"}, {"powered", false}, {"powerState", "off-blocked"}}},
                    "Bluetooth is blocked (adapter hci0; airplane mode or rfkill)", ""},
        AdapterCase{"OnePoweredOfTwo",
                    {{{"name", "hci0"}, {"powered", false}}, {{"name", "hci1"}, {"powered", true}}},
                    "", "/org/bluez/hci1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezCentralTest, BlockedIsToldFromTheKernelSwitchWhenBluezDoesNotSay) {
  // The process id keeps test runs that overlap out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("chomp-rfkill-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "rfkill3");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the central reads them. Soft is 1 and hard is 0: the soft block alone must be enough
  // for "blocked".
  std::ofstream(root / "rfkill3" / "type") << "bluetooth\n";
  std::ofstream(root / "rfkill3" / "soft") << "1\n";
  std::ofstream(root / "rfkill3" / "hard") << "0\n";
  fake.AddAdapter({{"name", "hci0"}, {"powered", false}});  // no PowerState property
  BluezCentral::Options options;
  options.rfkillRoot = root.string();
  MakeCentral(options);
  // A failed EXPECT does not leave the test, so the folder below is removed either way.
  EXPECT_EQ(Initialize(), "Bluetooth is blocked (adapter hci0; airplane mode or rfkill)");
  std::filesystem::remove_all(root);
}

class BluezWithoutBluetoothdTest : public BluezCentralTest {
 protected:
  // gtest builds fixtures without arguments, so leaving out bluetoothd takes a class of its own.
  BluezWithoutBluetoothdTest() : BluezCentralTest(false) {}
};

TEST_F(BluezWithoutBluetoothdTest, SaysTheServiceIsNotRunning) {
  MakeCentral();
  EXPECT_EQ(Initialize(), "The Bluetooth service is not running (bluetoothd)");
}

TEST_F(BluezCentralTest, AdapterSwitchedOffLaterFiresTheErrorCallback) {
  fake.AddAdapter({{"name", "hci0"}});
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  fake.SetAdapterPower("hci0", false, "off");
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  // Comparing the whole vector also proves that the switch-off was reported exactly once.
  EXPECT_EQ(errors, std::vector<std::string>{"Bluetooth was switched off (adapter hci0)"});
}

// bluetoothd is a peer: an answer to Initialize's question that cannot be read, or none at
// all, still ends in exactly one callback, the error one, with a reason.
TEST_F(BluezCentralTest, AMalformedOrMissingReplyToInitializeGoesToTheErrorCallbackOnce) {
  struct Case {
    const char* mode;
    const char* error;
  };
  // The texts are beginnings only; what follows them is left open. The check below, `rfind(text,
  // 0) == 0`, means "starts with".
  for (const Case c : {Case{"malformed", "Cannot ask BlueZ for adapters: unreadable reply from bluetoothd ("},
                       Case{"silent", "Cannot ask BlueZ for adapters: "}}) {
    SCOPED_TRACE(c.mode);
    fake.AddAdapter({{"name", "hci0"}});
    fake.SetReplyMode("GetManagedObjects", c.mode);
    BluezCentral::Options options;
    // Measured on the fixture's clock: 0.3 s is 60 rounds of 0.005. The 1.0 s of pumping below has
    // room for up to 200, so the silent case times out and a second callback would still be
    // caught.
    options.initializeTimeout = 0.3;
    MakeCentral(options);
    int successes = 0;
    errors.clear();
    central->Initialize(
        true, false, [&] { ++successes; }, [this](const std::string& e) { errors.push_back(e); });
    PumpFor(1.0);
    EXPECT_EQ(successes, 0);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    // Both cases share one fake, so the reply mode and the adapter are put back before the next
    // pass adds hci0 again.
    fake.SetReplyMode("GetManagedObjects", "normal");
    fake.RemoveAdapter("hci0");
  }
}

// --- Scanning -----------------------------------------------------------------------------------

TEST_F(BluezCentralTest, ScanReportsEveryAdvertisingDeviceWithItsNameKnownOnesIncluded) {
  AddQuorvelAndDecoy();
  auto known = chomp_test::DecoyDevice("C0:FF:EE:00:00:03", "Known Watch");
  known["known"] = true;  // bluetoothd has it from before: no InterfacesAdded when it advertises
  fake.AddDevice("hci0", known);
  fake.AddDevice("hci0", chomp_test::DecoyDevice("C0:FF:EE:00:00:04", "Far Away"));
  // Present but not advertising, so it must be missing from the result.
  fake.SetAdvertising("C0:FF:EE:00:00:04", false);
  MakeCentral();
  ASSERT_EQ(Initialize(), "");

  std::map<std::string, std::string> seen;
  central->ScanForPeripherals(
      {}, nullptr,
      [&](const std::string& a, const std::string& n, int, std::span<const std::uint8_t>) { seen[a] = n; }, false,
      true, 255);
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 3; }));
  // The three expected devices are in by now; the extra time gives an unwanted fourth one the
  // chance to show up.
  PumpFor(0.3);
  EXPECT_EQ(seen, (std::map<std::string, std::string>{
                      {kQuorvel, "Quorvel2"}, {kDecoy, "Headphones"}, {"C0:FF:EE:00:00:03", "Known Watch"}}));
  EXPECT_EQ(fake.State()["adapters"]["hci0"]["filter"]["Transport"], "le");

  central->StopScan();
  // Waits until the fake itself has stopped discovering. Clearing `seen` earlier could let a
  // report still under way look like one made after the stop.
  ASSERT_TRUE(PumpUntil([&] { return !fake.State()["adapters"]["hci0"]["discovering"].get<bool>(); }));
  seen.clear();
  PumpFor(0.3);
  EXPECT_TRUE(seen.empty());
}

TEST_F(BluezCentralTest, AConnectedDeviceIsReportedAndTakenOverThoughItNoLongerAdvertises) {
  AddQuorvelAndDecoy();
  fake.ConnectElsewhere(kQuorvel);  // say a crashed run left it connected to bluetoothd
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  // ConnectTo first waits for a scan report, so this fails unless the scan also reports a device
  // that is already connected. The five reports must then match those of a fresh connection.
  EXPECT_EQ(ConnectTo(kQuorvel).front(), std::string("connected ") + kQuorvel);
  EXPECT_EQ(reports.size(), 5u);
}

TEST_F(BluezCentralTest, StartsNoThreadOfItsOwn) {
  const auto threads = [] {
    // Linux lists one entry per thread in this folder. The fake is already running when `before`
    // is taken, so threads it has by then are in both counts.
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  const auto before = threads();
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);
  EXPECT_EQ(threads(), before);
}

// --- Connecting, notifications, writes ----------------------------------------------------------

TEST_F(BluezCentralTest, ConnectReportsTheConnectionThenEveryServiceAndCharacteristicOnceResolved) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  // Order counts as well as content: the connection comes first, and each service comes right
  // before its characteristic.
  EXPECT_EQ(ConnectTo(kQuorvel), (std::vector<std::string>{
                         std::string("connected ") + kQuorvel,
                         std::string("service ") + kQuorvelInfoService,
                         std::string("characteristic ") + kQuorvelInfoService + " " + kQuorvelCommandCharacteristic,
                         std::string("service ") + kQuorvelDataService,
                         std::string("characteristic ") + kQuorvelDataService + " " + kQuorvelDataCharacteristic}));
  // Discovery was over before Connect went out.
  for (const auto& call : fake.Calls()) EXPECT_NE(call["method"], "ConnectWhileDiscovering");
}

TEST_F(BluezCentralTest, NotificationsArriveWithExactlyTheirBytesAndWritesCarryTheirType) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);

  std::vector<std::vector<std::uint8_t>> received;
  std::vector<std::string> ids;
  bool subscribed = false;
  central->SubscribeCharacteristicWithDeviceAddress(
      kQuorvel, kQuorvelDataService, kQuorvelDataCharacteristic,
      [&](const std::string&, const std::string&) { subscribed = true; },
      [&](const std::string& a, const std::string& c, std::span<const std::uint8_t> bytes) {
        // The span does not own its bytes, so they are copied for the comparison after the
        // callback.
        received.emplace_back(bytes.begin(), bytes.end());
        ids.push_back(a + " " + c);
      });
  // The fake sends nothing until the subscription is confirmed, so no notification can go out
  // before there is a listener.
  ASSERT_TRUE(PumpUntil([&] { return subscribed; }));
  // Zeros at the start, in the middle and throughout show that no byte is taken as an end mark;
  // the empty value must still cause a callback.
  const std::vector<std::vector<std::uint8_t>> sent = {
      {0x00, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0xAA},
      {0x07},
      {},
      std::vector<std::uint8_t>(20, 0x00),
  };
  for (const auto& bytes : sent) fake.Notify(kQuorvel, kQuorvelDataCharacteristic, bytes);
  ASSERT_TRUE(PumpUntil([&] { return received.size() >= sent.size(); }));
  EXPECT_EQ(received, sent);
  EXPECT_EQ(ids.front(), std::string(kQuorvel) + " " + kQuorvelDataCharacteristic);

  // Ids in another letter case name the same characteristic.
  const std::vector<std::uint8_t> motor = {0x02, 0xAA, 0xBB, 0xCC, 0xCC, 0x19};
  int written = 0;
  // The flag before the callback picks the write type: false goes out as "command", true as
  // "request". Both must call back, so `written` has to reach 2.
  central->WriteCharacteristic(kQuorvel, "D973F2ED-B19E-11E2-9E96-0800200C9A66", kQuorvelCommandCharacteristic, motor,
                               false, [&](const std::string&) { ++written; });
  central->WriteCharacteristic(kQuorvel, kQuorvelInfoService, kQuorvelCommandCharacteristic, motor, true,
                               [&](const std::string&) { ++written; });
  ASSERT_TRUE(PumpUntil([&] { return written == 2; }));
  const auto writes = fake.Writes();
  ASSERT_EQ(writes.size(), 2u);
  // The fake records the value as hex text, two digits a byte: six bytes give twelve digits.
  EXPECT_EQ(writes[0]["value"], "02AABBCCCC19");
  EXPECT_EQ(writes[0]["characteristic"], kQuorvelCommandCharacteristic);
  EXPECT_EQ(writes[0]["options"], (nlohmann::json{{"type", "command"}}));
  EXPECT_EQ(writes[1]["options"], (nlohmann::json{{"type", "request"}}));
}

TEST_F(BluezCentralTest, ACallbackThatThrowsIsLoggedAndDeliveryGoesOn) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);
  int calls = 0;
  central->SubscribeCharacteristicWithDeviceAddress(
      kQuorvel, kQuorvelDataService, kQuorvelDataCharacteristic, nullptr,
      [&](const std::string&, const std::string&, std::span<const std::uint8_t>) {
        ++calls;
        throw std::runtime_error("bad sample");
      });
  // No subscribe callback was given, so the fake's own `notifying` list tells when the
  // subscription is in place.
  PumpUntil([&] { return !fake.State()["devices"][kQuorvel]["notifying"].empty(); });
  fake.Notify(kQuorvel, kQuorvelDataCharacteristic, {1});
  fake.Notify(kQuorvel, kQuorvelDataCharacteristic, {2});
  // The second call shows that the exception neither escaped Pump nor ended the subscription.
  ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
  EXPECT_NE(std::find(log.begin(), log.end(), "BlueZ: the data callback failed: bad sample"), log.end());
}

TEST_F(BluezCentralTest, ADataCallbackThatEndsItsSubscriptionStillReadsWhatItWasGiven) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);
  std::vector<std::string> heard;
  bool closed = false;
  central->SubscribeCharacteristicWithDeviceAddress(
      kQuorvel, kQuorvelDataService, kQuorvelDataCharacteristic, nullptr,
      [&](const std::string& address, const std::string& characteristic, std::span<const std::uint8_t> bytes) {
        central->DeInitialize([&] { closed = true; });  // drops every subscription, this one too
        // Reads all three arguments after the subscription is gone. If they pointed into storage
        // that the subscription owned, they would dangle here.
        heard.push_back(address + " " + characteristic + " " + std::to_string(bytes.size()));
      });
  PumpUntil([&] { return !fake.State()["devices"][kQuorvel]["notifying"].empty(); });
  fake.Notify(kQuorvel, kQuorvelDataCharacteristic, std::vector<std::uint8_t>(20, 1));
  // Sent after the one that triggers the shutdown; it must not be heard, hence the single entry
  // expected below.
  fake.Notify(kQuorvel, kQuorvelDataCharacteristic, std::vector<std::uint8_t>(20, 2));
  ASSERT_TRUE(PumpUntil([&] { return closed; }));
  EXPECT_EQ(heard, std::vector<std::string>{std::string(kQuorvel) + " " + kQuorvelDataCharacteristic + " 20"});
}

// --- Disconnecting ------------------------------------------------------------------------------

TEST_F(BluezCentralTest, DisconnectAndLinkLossAreBothReported) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);

  std::vector<std::string> waited;
  central->DisconnectPeripheral(kQuorvel, [&](const std::string& a) { waited.push_back(a); });
  ASSERT_TRUE(PumpUntil([&] { return !waited.empty(); }));
  EXPECT_EQ(waited, std::vector<std::string>{kQuorvel});
  // A disconnect that was asked for is no error, unlike the link loss further down.
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(fake.State()["devices"][kQuorvel]["connected"].get<bool>());

  // Asked again once down: answered at once.
  central->DisconnectPeripheral(kQuorvel, [&](const std::string& a) { waited.push_back(a); });
  ASSERT_TRUE(PumpUntil([&] { return waited.size() == 2; }));

  // Link loss: the device goes away by itself.
  ConnectTo(kQuorvel);
  ASSERT_EQ(reports.size(), 5u);
  fake.DropLink(kQuorvel);
  // Five reports from the new connection plus the disconnect.
  ASSERT_TRUE(PumpUntil([&] { return reports.size() == 6; }));
  EXPECT_EQ(reports.back(), std::string("disconnected ") + kQuorvel);
  // The link hears of a loss it did not ask for through the error callback.
  EXPECT_EQ(errors, std::vector<std::string>{"Lost the link to Quorvel2"});
  EXPECT_EQ(central->Status(), "Lost the link to Quorvel2");
}

TEST_F(BluezCentralTest, AFailedConnectAndServicesThatNeverResolveGoToTheErrorCallback) {
  fake.AddAdapter({{"name", "hci0"}});
  auto refusing = chomp_test::QuorvelDevice(kQuorvel, "Quorvel2");
  refusing["connectError"] = "le-connection-abort-by-local";
  fake.AddDevice("hci0", refusing);
  auto silent = chomp_test::QuorvelDevice(kDecoy, "Quorvel2 B");
  silent["neverResolves"] = true;
  fake.AddDevice("hci0", silent);
  BluezCentral::Options options;
  // On the fixture's clock 2 s takes 400 rounds, which leaves the default 5 s of PumpUntil about
  // 12 ms for each.
  options.servicesResolvedTimeout = 2;
  MakeCentral(options);
  ASSERT_EQ(Initialize(), "");

  int found = 0;
  central->ScanForPeripherals({}, [&](const std::string&, const std::string&) { ++found; }, nullptr, false, true, 255);
  ASSERT_TRUE(PumpUntil([&] { return found >= 2; }));
  central->StopScan();
  bool connected = false;
  central->ConnectToPeripheral(kQuorvel, [&](const std::string&) { connected = true; }, nullptr, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors.back(), std::string("Cannot connect to ") + kQuorvel + ": le-connection-abort-by-local");

  central->ConnectToPeripheral(kDecoy, [&](const std::string&) { connected = true; }, nullptr, nullptr, nullptr);
  // The refused connection left the first error, so the timeout is the second.
  ASSERT_TRUE(PumpUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors.back(), std::string("Connected to ") + kDecoy + ", but its services were not resolved in time");
  // One flag serves both attempts: the connected callback must stay silent when the link is up but
  // the services are not resolved.
  EXPECT_FALSE(connected);
}

TEST_F(BluezCentralTest, DeinitializeReleasesTheDeviceAndTheBus) {
  AddQuorvelAndDecoy();
  MakeCentral();
  ASSERT_EQ(Initialize(), "");
  ConnectTo(kQuorvel);
  bool done = false;
  central->DeInitialize([&] { done = true; });
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  // What it sent on the way out still reached bluetoothd.
  for (int i = 0; i < 100 && fake.State()["devices"][kQuorvel]["connected"].get<bool>(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The central is not pumped while the loop above waits, for up to 100 times 10 ms, so the
  // disconnect must already have been sent when `done` was reported.
  EXPECT_FALSE(fake.State()["devices"][kQuorvel]["connected"].get<bool>());
  // And it starts afresh.
  EXPECT_EQ(Initialize(), "");
}

}  // namespace
