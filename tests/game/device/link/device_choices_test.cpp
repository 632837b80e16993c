// The --device entries the back ends register, the default among them, and the service's
// no-device null object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/device_choice.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/link/device_choices.h"
#include "support/portable.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Turns stderr logging off for one test and back on when the scope ends, also when an exception or
// a fatal failure leaves early. The switch is global, so declare this before the engine: it then
// outlives the engine, and what the engine logs while closing down stays quiet too.
struct Quiet {
  Quiet() { engine::SetLogToStderr(false); }
  ~Quiet() { engine::SetLogToStderr(true); }
};

// Has no back end installed and an empty registry, so what a test finds on the engine is what it
// installed itself.
std::unique_ptr<engine::Engine> NewEngine() {
  engine::EngineConfig config;
  config.fixedFrameLength = 1.0 / 60.0;
  return std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(),
                                          std::make_shared<engine::Registry>());
}

// Builds an entry whose byDefault answers with a fixed text. A non-empty answer is the whole
// choice to use, and may carry text after a colon.
game::DeviceChoice Entry(std::string name, int rank, std::string byDefault) {
  game::DeviceChoice c;
  c.name = std::move(name);
  c.rank = rank;
  c.byDefault = [byDefault] { return byDefault; };  // empty: not the default here
  return c;
}

// By rank the order is 30, 20, 1, -5. The entry at 30 offers nothing, so the default passes to
// "high" at 20, which beats "low" at 1. Names still lists all four, since it goes by rank alone.
TEST(DeviceChoices, TheDefaultIsTheHighestRankedEntryThatOffersItselfAndNamesGoByRank) {
  game::DeviceChoices choices;
  choices.Add(Entry("low", 1, "low:why"));
  choices.Add(Entry("quiet", 30, ""));  // not the default on this machine
  choices.Add(Entry("high", 20, "high"));
  choices.Add(Entry("plain", -5, ""));
  EXPECT_EQ(choices.DefaultChoice(), "high");
  EXPECT_EQ(choices.Names(), "quiet, high, low, plain");
  EXPECT_EQ(choices.Find("low")->rank, 1);
  EXPECT_EQ(choices.Find("nope"), nullptr);
  // With no entries at all the default is still a usable name.
  EXPECT_EQ(game::DeviceChoices().DefaultChoice(), "none");
}

TEST(DeviceChoices, ThisBuildRegistersEveryBackEndItHas) {
  Quiet quiet;
  auto eng = NewEngine();
  try {
    // An unknown name is the way to see the registered entries: the error text lists them.
    app::InstallDeviceBackend(*eng, "carrier-pigeon");
    FAIL() << "an unknown back end was taken";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_THAT(e.what(), StartsWith("Unknown device back end: carrier-pigeon (known: "));
    // "bluez" is expected on all platforms, even where choosing it is an error.
    for (const char* name : {"bridge", "sim", "none", "bluez"}) EXPECT_THAT(e.what(), HasSubstr(name));
  }
}

// A back end asked for by name must not give way quietly to another one when it fails to load.
TEST(DeviceChoices, AChoiceByNameThatCannotBeUsedIsAnErrorAndNoneSaysWhy) {
  Quiet quiet;
  auto eng = NewEngine();
  try {
    app::InstallDeviceBackend(*eng, "bridge:/no/such/library.so");
    FAIL() << "a missing library was taken";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_THAT(e.what(), StartsWith("--device bridge: "));
  }
  // The same engine takes a second choice after the failed one. The text after the colon becomes
  // the reason and is repeated in the description.
  app::InstallDeviceBackend(*eng, "none:no radio here");
  const game::BleBackends& backends = game::BleBackends::Of(*eng);
  EXPECT_TRUE(backends.NoDevice());
  EXPECT_EQ(backends.noneReason(), "no radio here");
  EXPECT_EQ(backends.description(), "none: no radio here");
}

TEST(DeviceChoices, WithoutBlueZTheBluezEntrySaysItIsOnlyOnLinux) {
  // A run-time skip, so the body below still has to compile on platforms with BlueZ.
  if (!testing_support::kWindows) GTEST_SKIP() << "this build has BlueZ";
  Quiet quiet;
  auto eng = NewEngine();
  try {
    app::InstallDeviceBackend(*eng, "bluez");
    FAIL() << "BlueZ was taken where there is none";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "BlueZ is only on Linux");
  }
  // Not the default either: the bridge library is.
  game::DeviceChoices choices;
  // Fills a list directly, with no engine, to ask for the default without installing it.
  game::RegisterDeviceBackends(choices);
  EXPECT_EQ(choices.DefaultChoice(), "bridge:BleWinrtDll.dll");
}

TEST(DeviceChoices, SimAndTheVirtualBridgeLibraryBothOfferTheVirtualDevice) {
  Quiet quiet;
  for (const std::string& choice :
       {std::string("sim:noise=off"), std::string("bridge:") + CHOMP_VIRTUAL_BRIDGE}) {
    // A fresh engine for each choice, gone at the end of the pass, so the second choice can't find
    // the first one's service.
    auto eng = NewEngine();
    app::InstallDeviceBackend(*eng, choice);
    const game::BleBackends& backends = game::BleBackends::Of(*eng);
    EXPECT_FALSE(backends.NoDevice()) << choice;
    EXPECT_NE(backends.virtualDevice(), nullptr) << choice;
  }
}

// Nothing installed: the service reads as "no device", and the link says so when asked to connect.
TEST(BleBackends, WithoutAnInstalledBackEndTheLinkFailsWithTheReason) {
  Quiet quiet;
  auto eng = NewEngine();
  game::BleBackends& backends = game::BleBackends::Of(*eng);
  EXPECT_TRUE(backends.NoDevice());
  EXPECT_EQ(&game::BleBackends::Of(*eng), &backends);  // installed once, then found
  EXPECT_EQ(backends.virtualDevice(), nullptr);
  auto* link = &eng->scene().CreateObject("Link").AddComponent<game::BluetoothAdapter>();
  // The first frame starts the link before it is asked to connect.
  eng->Frame(0);
  link->Initialize("Quorvel2", {});
  EXPECT_EQ(link->state, game::BluetoothState::Failed);
  EXPECT_EQ(link->GetErrorString(), game::BleBackends::kNoBackendReason);
  link->Deinitialize(true);  // nothing to release, and no error
  EXPECT_EQ(link->state, game::BluetoothState::NotInitialized);
}

}  // namespace
