/*
 * Drives a simulated device on a clock the tests set themselves and checks the packets, command
 * log and link state that result. Streaming() brings a device up in the order it needs: settings,
 * connect, subscribe, then the real-time command. From there AdvanceTo() takes an absolute time in
 * seconds and queues the samples due by then, and Drain() empties that queue. The last test
 * instead loads a bridge library by path and reads recorded commands through the control found on
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/device/virtual/virtual_device_control.h"
#include "game/device/virtual/virtual_quorvel.h"
#include "game/device/bridge/win_ble_bridge.h"

namespace {

using game::VirtualCommand;
using game::VirtualQuorvel;

const std::vector<std::uint8_t> kRealtime = {0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10};
const std::vector<std::uint8_t> kDisconnect = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Fields are little-endian, low byte first. The bytes FF FF read as 65535 here and as -1 through
// S16.
int U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
int S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

// A device connected, subscribed and told to stream.
VirtualQuorvel Streaming(const char* noise = "off", const char* rate = "60") {
  VirtualQuorvel d;
  // EXPECT and not ASSERT, since a failed ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(d.Set("noise", noise));
  EXPECT_TRUE(d.Set("rate", rate));
  EXPECT_TRUE(d.Connect());
  EXPECT_TRUE(d.Subscribe(game::kVirtualDataServiceId, game::kVirtualDataCharacteristicId));
  EXPECT_TRUE(d.Write(game::kVirtualInfoServiceId, game::kVirtualCommandCharacteristicId, kRealtime));
  return d;
}

std::vector<std::vector<std::uint8_t>> Drain(VirtualQuorvel& d) {
  std::vector<std::vector<std::uint8_t>> out;
  std::uint8_t b[VirtualQuorvel::kMaxNotification];
  // A negative result means the queue is empty; a length of 0 would still be kept as an empty
  // packet.
  for (int n; (n = d.NextNotification(b, sizeof b)) >= 0;) out.emplace_back(b, b + n);
  return out;
}

TEST(VirtualDevice, StreamsTheGivenForcesAtItsRateOnceInRealtimeMode) {
  for (auto [rate, perSecond] : {std::pair{"30", 30u}, std::pair{"60", 60u}, std::pair{"120", 120u}}) {
    VirtualQuorvel d = Streaming("off", rate);
    d.SetForce(31000, 70000);  // clamped to the sensor's range
    std::vector<std::vector<std::uint8_t>> samples;
    // Sixty steps of 1/60 s make one second, so the sample count equals the rate. Draining at
    // every step matters at 120 per second, where a whole second would not fit in the 64-packet
    // queue.
    for (int frame = 1; frame <= 60; ++frame) {
      d.AdvanceTo(frame / 60.0);
      for (auto& s : Drain(d)) samples.push_back(s);
    }
    ASSERT_EQ(samples.size(), perSecond) << rate;
    const std::uint8_t* s = samples.back().data();
    EXPECT_EQ(samples.back().size(), 20u);
    // The sequence byte starts at 0, so the last of 30 samples carries 29.
    EXPECT_EQ(s[0], static_cast<std::uint8_t>(perSecond - 1));  // sequence
    EXPECT_EQ(U16(s + 1), 31000);
    EXPECT_EQ(U16(s + 3), 65535);
    EXPECT_EQ(U16(s + 5), 2450);       // temperature
    EXPECT_EQ(S16(s + 11), 16384);     // 1 g on z, lying still
    EXPECT_EQ(S16(s + 13), 0);
  }
  VirtualQuorvel quiet;
  quiet.Connect();
  quiet.Subscribe(game::kVirtualDataServiceId, game::kVirtualDataCharacteristicId);
  quiet.AdvanceTo(5);
  EXPECT_TRUE(Drain(quiet).empty());  // no real-time command yet
}

TEST(VirtualDevice, AStalledOwnerGetsTheLatestSamplesOnly) {
  VirtualQuorvel d = Streaming();
  d.AdvanceTo(10);
  EXPECT_EQ(Drain(d).size(), 64u);  // a bounded radio queue, not ten seconds of samples at once
  // One more sixtieth of a second yields one sample: of the 600 due in ten seconds, those that did
  // not fit are not delivered late.
  d.AdvanceTo(10 + 1 / 60.0);
  EXPECT_EQ(Drain(d).size(), 1u);
}

TEST(VirtualDevice, NoiseIsSmallAndTheSameForTheSameSeed) {
  VirtualQuorvel a = Streaming("on");
  VirtualQuorvel b = Streaming("on");
  for (VirtualQuorvel* d : {&a, &b}) {
    d->SetForce(20000, 20000);
    d->AdvanceTo(2);
  }
  // Draining consumes the packets, so a's are kept for the loop below.
  const auto sa = Drain(a);
  EXPECT_EQ(sa, Drain(b));
  bool varied = false;
  for (const auto& s : sa) {
    EXPECT_NEAR(U16(s.data() + 1), 20000, 12);
    // Without one differing value, a device that ignored the noise setting would pass the range
    // check too.
    varied |= U16(s.data() + 1) != 20000;
  }
  EXPECT_TRUE(varied);
}

TEST(VirtualDevice, RecordsCommandsAndDropsTheLinkOnTheForcedDisconnect) {
  VirtualQuorvel d = Streaming();
  d.AdvanceTo(0.5);
  d.Write(game::kVirtualInfoServiceId, game::kVirtualCommandCharacteristicId,
          std::vector<std::uint8_t>{0x02, 0xAA, 0xBB, 0xCC, 0xCC, 0x32});
  EXPECT_EQ(d.MotorSpeed(), 50);
  // Empties the queue, so the later drain can only show packets made after the disconnect command.
  // The count is compared with SamplesSent() at the end for the same reason.
  const long sent = static_cast<long>(Drain(d).size());
  d.Write(game::kVirtualInfoServiceId, game::kVirtualCommandCharacteristicId, kDisconnect);
  d.AdvanceTo(0.52);
  EXPECT_TRUE(d.Connected());           // the radio goes a moment later
  EXPECT_TRUE(Drain(d).empty());         // but nothing is sent any more
  d.AdvanceTo(0.56);
  EXPECT_FALSE(d.Connected());
  // Reading the drop clears it, so one loss is reported once.
  EXPECT_TRUE(d.TakeLinkDropped());
  EXPECT_FALSE(d.TakeLinkDropped());
  EXPECT_EQ(d.MotorSpeed(), 0);
  EXPECT_EQ(d.SamplesSent(), sent);
  // Index 0 is the real-time command written by Streaming(); the motor speed and the disconnect
  // follow in the order written.
  ASSERT_EQ(d.Commands().size(), 3u);
  EXPECT_EQ(d.Commands()[1].kind, VirtualCommand::Kind::MotorSpeed);
  EXPECT_DOUBLE_EQ(d.Commands()[1].time, 0.5);
  EXPECT_EQ(d.Commands()[2].kind, VirtualCommand::Kind::ForceDisconnect);
  // Writes elsewhere, or after the drop, are refused.
  EXPECT_FALSE(d.Write(game::kVirtualInfoServiceId, game::kVirtualCommandCharacteristicId, kRealtime));
}

TEST(VirtualDevice, RefusesBadSettings) {
  VirtualQuorvel d;
  std::string error;
  EXPECT_FALSE(d.Set("rate", "0", &error));
  EXPECT_EQ(error, "Expected samples per second above 0: rate=0");
  EXPECT_FALSE(d.Set("noise", "maybe"));
  EXPECT_FALSE(d.Set("connectDelay", "-1"));
  EXPECT_FALSE(d.Set("volume", "3", &error));
  EXPECT_EQ(error, "Unknown setting of the virtual device: volume=3");
  EXPECT_TRUE(d.Set("decoys", "A,,B"));
  // The empty entry between the commas counts, so the list gives three names, placed from index 0,
  // and one further advertiser makes four.
  ASSERT_EQ(d.Advertisers().size(), 4u);
  EXPECT_EQ(d.Advertisers()[1].name, "");  // a nameless advertiser, as scans meet them
}

// A bridge library's word on how long a command is goes no further than the buffer it filled.
TEST(VirtualDevice, TheBridgesCommandsAreReadNoFurtherThanTheBuffer) {
  std::string error;
  auto bridge = game::WinBleBridge::Load(std::string(CHOMP_LYING_BRIDGE), error);
  ASSERT_TRUE(bridge) << error;
  auto control = game::BridgeDeviceControl::Find(*bridge);
  ASSERT_TRUE(control);
  const std::vector<VirtualCommand> commands = control->Commands();
  // The library reports three commands and stamps each with its index as the time, so the time of
  // 1 below shows that the survivor is the middle one.
  ASSERT_EQ(commands.size(), 1u) << "the two that claim more than fits are dropped";
  EXPECT_THAT(commands[0].bytes, testing::ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(commands[0].time, 1);
}

}  // namespace
