// The device line and every text on screen speak the player's words: no reason, path,
// option or number of the platform's, whatever state the device is in. The details go to
// the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/text.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/ui/device_indicator.h"
#include "menu_fixture.h"

namespace {

using game::DeviceIndicator;
using game::InputKindType;
using game::QuorvelState;
using State = DeviceIndicator::StatusInputs;

// What only a developer reads: options, platform names, error texts, the motor's numbers.
const char* const kDeveloperWords[] = {"--device", "bus", "hci", "org.", "bluetoothd", "rfkill", "motor",
                                       "discovering", "Failed", "(", ")", "virtual"};

// The search is by substring and case-sensitive, so a text fails on "bus" inside a longer word,
// while "Bluetooth" passes next to the listed "bluetoothd". EXPECT rather than ASSERT lets one
// call report each listed word the text contains.
void ExpectPlayerWords(const std::string& text) {
  for (const char* word : kDeveloperWords) EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
}

TEST(DeviceLine, EachStateIsSaidInPlayerWordsWithWhatToPlayWith) {
  // A state with no backend at all; the reason alone tells a device switched off by option from
  // one that could not be found.
  auto none = [](const char* reason) {
    State s;
    s.connection = true;
    s.noBackend = true;
    s.noneReason = reason;
    return s;
  };
  // A backend exists but the connection failed. The cases below differ only in this reason text,
  // so they pin how the raw error is sorted into a player's line.
  auto failed = [](const char* reason) {
    State s;
    s.connection = true;
    s.quorvel = QuorvelState::Failed;
    s.failure = reason;
    return s;
  };
  State connected;
  connected.connection = connected.linkUp = true;
  connected.quorvel = QuorvelState::Initialized;
  // Built on a failed state, so both the failure and the lost link are set: the expected line
  // shows that the lost link wins, and that the 4 seconds end up in "trying again in 4 s".
  State lost = failed("Lost the link to Quorvel2");
  lost.linkLost = true;
  lost.reconnectSeconds = 4;
  State searching;
  searching.connection = true;
  searching.quorvel = QuorvelState::Initializing;
  searching.link = game::BluetoothState::ScanningDevices;

  // Different reasons may share a line: switched off and blocked both ask for Bluetooth to be
  // switched on, as the player's next step is the same.
  const struct Case {
    const char* name;
    State state;
    const char* words;
  } cases[] = {
      {"--device none", none("No device chosen (--device none)"), "No squeeze device: play with Space"},
      {"no bus", none("Bluetooth is not available (no system bus: org.freedesktop.DBus.Error.FileNotFound)"),
       "No squeeze device found: play with Space"},
      {"no adapter", none("No Bluetooth adapter found"), "No squeeze device found: play with Space"},
      {"adapter off", failed("Bluetooth is switched off (adapter hci0)"),
       "Bluetooth is off: switch it on, then Retry connect"},
      {"blocked", failed("Bluetooth is blocked (adapter hci0; airplane mode or rfkill)"),
       "Bluetooth is off: switch it on, then Retry connect"},
      {"not found", failed("Cannot find device: Quorvel2"), "No squeeze device found: Retry connect"},
      {"failed", failed("Cannot connect to AA:BB:CC:DD:EE:FF: org.bluez.Error.Failed"),
       "Could not connect to the squeeze device: Retry connect"},
      {"silent", failed("No data from the device within 5 s"), "The squeeze device sends nothing: Retry connect"},
      {"searching", searching, "Looking for the squeeze device"},
      {"link lost", lost, "Lost the squeeze device: trying again in 4 s"},
      {"connected", connected, "Squeeze device connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string words = DeviceIndicator::Words(c.state);
    EXPECT_EQ(words, c.words);
    ExpectPlayerWords(words);
    // Only the hands change, so the same state is asked again for a touch player. Lines such as
    // "play with Space" must then be worded without the key.
    State touch = c.state;
    touch.hands = InputKindType::Touch;
    const std::string touchWords = DeviceIndicator::Words(touch);
    EXPECT_EQ(touchWords.find("Space"), std::string::npos) << "a finger has no Space: " << touchWords;
  }
  // The detail behind a failure is kept for the log.
  EXPECT_EQ(DeviceIndicator::Detail(failed("Bluetooth is switched off (adapter hci0)")),
            "Bluetooth is switched off (adapter hci0)");
}

// Every text shown on the game screen and its pages, in play and with the main page up, for
// no device, a connected one and a lost one.
TEST(DeviceLine, NoTextOnScreenHasADevelopersWords) {
  enum class Device { None, Connected, Lost };
  // Each device state gets its own fixture, so no lost link or open page carries over to the next.
  for (Device d : {Device::None, Device::Connected, Device::Lost}) {
    SCOPED_TRACE(static_cast<int>(d));
    ui_testing::MenuFixture f(ui_testing::FreshSettingsPath(), d == Device::None ? "none" : "sim:noise=off",
                              {"Menu/Menu.showOnStart=false"});
    f.Step();
    auto& adapter = f.Get<game::QuorvelAdapter>("Device");
    if (d != Device::None) {
      // The wait is bounded: a device that never initializes fails the assertion after 600 steps
      // instead of hanging the test.
      for (int i = 0; i < 600 && !adapter.IsQuorvelInitialized(); ++i) f.Step();
      ASSERT_TRUE(adapter.IsQuorvelInitialized());
    }
    if (d == Device::Lost) {
      // The link can only be lost once it was up, hence the wait above; the steps after it let the
      // adapter notice before LinkLost is asserted.
      game::BleBackends::Of(*f.eng).virtualDevice()->LoseLink();
      f.Step(3);
      ASSERT_TRUE(adapter.LinkLost());
    }
    // False comes first because the page, once opened, is not closed again within this fixture.
    for (bool pageUp : {false, true}) {
      if (pageUp) {
        f.menu().ShowMenu(false);
        f.menu().SwitchToMainMenu();
      }
      f.Step(2);
      for (engine::Text* t : f.eng->scene().FindObjectsOfType<engine::Text>()) ExpectPlayerWords(t->text);
    }
  }
}

}  // namespace
