// The whole game, headless, losing the device's link in play: on the virtual device (its
// radio link drops) and over the bridge (the shim's stream stops). The game pauses under the
// main page with the message, wins the device back after the backoff's waits, and a squeeze
// held across the loss does not jump when the samples return.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/device/device_fixture.h"
#include "support/headless_run.h"

namespace {

using testing::ElementsAre;

constexpr const char* kMessage = "Lost the connection to the Quorvel device";

// Short waits, so that a run of a few seconds shows several failed attempts: waits of 0.25,
// 0.5 and then 1 s (the limit); each attempt fails when no sample comes within 1.5 s.
std::vector<std::string> FastLinkArgs(const std::string& device, int frames) {
  // A fixed seed: a creature met at the wrong moment (an eat turns jumping off) must not
  // decide whether a squeeze jumps.
  return {"--device", device, "--frames", std::to_string(frames), "--seed", "1",
          "--set", "Device/QuorvelAdapter.timeToWaitPerScan=0.3",
          "--set", "Device/QuorvelAdapter.waitForDataSeconds=1.5",
          "--set", "Device/QuorvelAdapter.linkSilenceSeconds=0.5",
          "--set", "Device/QuorvelAdapter.reconnectFirstSeconds=0.25",
          "--set", "Device/QuorvelAdapter.reconnectLimitSeconds=1"};
}

long FrameOf(const nlohmann::json& r) { return r["frame"].get<long>(); }

// What a run shows of one loss and its reconnection.
struct Loss {
  long lostAt = -1;
  std::string reason;
  long reconnectedAt = -1;
  std::vector<double> waits;      // of each scheduled attempt, in order
  std::vector<long> scheduledAt;  // the frame each wait began
  std::vector<long> attemptsAt;   // the frames the connection went Initializing after the loss
};

Loss ReadLoss(const testing_support::HeadlessRun& run) {
  Loss loss;
  for (const auto& r : run.OfType("connection")) {
    if (r["event"] == "lost" && loss.lostAt < 0) {
      loss.lostAt = FrameOf(r);
      loss.reason = r["reason"];
    }
    if (r["event"] == "reconnected" && loss.reconnectedAt < 0) loss.reconnectedAt = FrameOf(r);
  }
  for (const auto& r : run.OfType("reconnect")) {
    loss.waits.push_back(r["wait"].get<double>());
    loss.scheduledAt.push_back(FrameOf(r));
  }
  for (const auto& r : run.OfType("device"))
    if (r["source"] == "connection" && r["state"] == "Initializing" && loss.lostAt >= 0 && FrameOf(r) > loss.lostAt)
      loss.attemptsAt.push_back(FrameOf(r));
  return loss;
}

// Each attempt starts its wait after the failure before it (1/60 s frames).
void ExpectBackoff(const Loss& loss) {
  ASSERT_GE(loss.waits.size(), 3u);
  EXPECT_THAT(std::vector<double>(loss.waits.begin(), loss.waits.begin() + 3), ElementsAre(0.25, 0.5, 1.0));
  for (std::size_t i = 3; i < loss.waits.size(); ++i) EXPECT_EQ(loss.waits[i], 1.0) << "the limit holds";
  ASSERT_GE(loss.attemptsAt.size(), loss.waits.size());
  for (std::size_t i = 0; i < loss.waits.size(); ++i)
    EXPECT_NEAR(loss.attemptsAt[i] - loss.scheduledAt[i], loss.waits[i] * 60, 2) << "attempt " << i + 1;
  EXPECT_EQ(loss.scheduledAt.front(), loss.lostAt) << "the first wait begins with the loss";
}

// The frames of the jumps (the counter's rises; the start of the run sets it to 0).
std::vector<long> JumpFrames(const testing_support::HeadlessRun& run) {
  std::vector<long> out;
  for (const auto& r : run.OfType("counter"))
    if (r["name"] == "timesJumped" && r["value"].get<int>() > 0) out.push_back(FrameOf(r));
  return out;
}

TEST(LinkLoss, TheVirtualDeviceDropsItsLinkThePlayPausesAndTheDeviceIsWonBack) {
  testing_support::HeadlessRun run("link-loss-central");
  // Relaxed at the drop; the player squeezes while the link is down and still holds when it
  // is back: that squeeze must not jump. Release and squeeze again: one jump.
  run.Script(R"({"steps": [
    {"frame": 5, "press": "Tab"},
    {"frame": 280, "squeeze": 12000},
    {"frame": 330, "device": "drop"},
    {"frame": 330, "device": "streams=off"},
    {"frame": 400, "squeeze": 42000},
    {"frame": 900, "device": "streams=on"},
    {"frame": 1500, "squeeze": 12000},
    {"frame": 1530, "squeeze": 42000},
    {"frame": 1560, "click": "Menu/Main/Box/StartButton"}
  ]})");
  ASSERT_EQ(run.Run(FastLinkArgs(device_testing::CentralBackend(), 1600)), 0) << run.Stderr();

  const Loss loss = ReadLoss(run);
  ASSERT_GE(loss.lostAt, 330);
  EXPECT_LE(loss.lostAt, 332) << "the platform's error callback reports the loss at once";
  EXPECT_EQ(loss.reason, "Lost the link to Quorvel2");

  // The pause under the main page, with the message.
  EXPECT_EQ(run.Find("flag", "paused", true, loss.lostAt, loss.lostAt).size(), 1u);
  bool pageShown = false;
  for (const auto& r : run.OfType("page"))
    pageShown |= r["name"] == "MainMenu" && r["shown"] == true && FrameOf(r) == loss.lostAt;
  EXPECT_TRUE(pageShown);
  const auto messages = run.OfType("message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["text"], kMessage);
  EXPECT_EQ(messages[0]["shown"], true);
  EXPECT_NEAR(FrameOf(messages[0]), loss.lostAt, 1);

  ExpectBackoff(loss);
  ASSERT_GT(loss.reconnectedAt, 900) << "back only once the device streams again";
  EXPECT_LT(loss.reconnectedAt, 1400);
  EXPECT_EQ(messages[1]["shown"], false);
  EXPECT_NEAR(FrameOf(messages[1]), loss.reconnectedAt, 1);

  // One jump: the fresh squeeze after the release. None for the squeeze held across the loss.
  const std::vector<long> jumps = JumpFrames(run);
  ASSERT_EQ(jumps.size(), 1u) << "a jump came from the squeeze held across the loss";
  EXPECT_GT(jumps[0], 1530);
  EXPECT_LT(jumps[0], 1540);
  EXPECT_EQ(run.OfType("squeezeReleased").size(), 1u);
  // The player resumes once it is back.
  EXPECT_EQ(run.Find("flag", "paused", false, 1560).size(), 1u);
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error")[0].dump();
}

TEST(LinkLoss, TheBridgeStreamStopsThePlayerPlaysOnWithTheKeyboardUntilTheDeviceIsBack) {
  testing_support::HeadlessRun run("link-loss-bridge");
  run.Script(R"({"steps": [
    {"frame": 5, "press": "Tab"},
    {"frame": 280, "squeeze": 12000},
    {"frame": 330, "device": "streams=off"},
    {"frame": 420, "click": "Menu/Main/Box/StartButton"},
    {"frame": 440, "press": "Space"},
    {"frame": 600, "squeeze": 42000},
    {"frame": 900, "device": "streams=on"},
    {"frame": 1500, "squeeze": 12000},
    {"frame": 1530, "squeeze": 42000}
  ]})");
  ASSERT_EQ(run.Run(FastLinkArgs(device_testing::BridgeBackend(), 1600)), 0) << run.Stderr();

  const Loss loss = ReadLoss(run);
  // 0.5 s of silence, once the connection reads initialised.
  EXPECT_NEAR(loss.lostAt, 330 + 30, 2);
  EXPECT_EQ(loss.reason, "No data from the device for 0.5 s");
  EXPECT_EQ(run.Find("flag", "paused", true, loss.lostAt, loss.lostAt).size(), 1u);
  ASSERT_FALSE(run.OfType("message").empty());
  EXPECT_EQ(run.OfType("message")[0]["text"], kMessage);

  // Start is usable while the device is away: play goes on, and Space jumps.
  EXPECT_EQ(run.Find("flag", "paused", false, 420, 421).size(), 1u);
  std::vector<long> jumps = JumpFrames(run);
  ASSERT_FALSE(jumps.empty());
  EXPECT_NEAR(jumps[0], 440, 1);

  ExpectBackoff(loss);
  ASSERT_GT(loss.reconnectedAt, 900);
  EXPECT_LT(loss.reconnectedAt, 1400);
  // Back in play, the device's return does not pause the game again.
  EXPECT_TRUE(run.Find("flag", "paused", true, loss.lostAt + 1).empty());

  // The keyboard's jump and the fresh squeeze; nothing for the squeeze held while away.
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_GT(jumps[1], 1530);
  EXPECT_LT(jumps[1], 1540);
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error")[0].dump();
}

TEST(LinkLossScript, ADeviceStepIsCheckedBeforeTheGameStarts) {
  struct Case {
    const char* value;
    const char* device;
    const char* error;
  };
  for (const Case& c : {Case{R"("")", "sim", "device: expected \"drop\" or \"KEY=VALUE,...\""},
                        Case{R"("streams")", "sim", "device: expected \"drop\" or \"KEY=VALUE,...\""},
                        Case{R"(true)", "sim", "device: expected \"drop\" or \"KEY=VALUE,...\""},
                        Case{R"("drop")", "none", "device: needs the virtual device"}}) {
    testing_support::HeadlessRun run("link-loss-script");
    run.Script(std::string(R"({"steps": [{"frame": 2, "device": )") + c.value + "}]}");
    EXPECT_NE(run.Run({"--device", c.device, "--frames", "5"}), 0) << c.value;
    EXPECT_THAT(run.Stderr(), testing::HasSubstr(c.error)) << c.value;
  }
  // A setting the device refuses fails at its frame, as an error record.
  testing_support::HeadlessRun run("link-loss-script-refused");
  run.Script(R"({"steps": [{"frame": 2, "device": "rate=0"}]})");
  run.Run({"--device", "sim", "--frames", "5"});
  ASSERT_FALSE(run.OfType("error").empty());
  EXPECT_THAT(run.OfType("error")[0]["message"].get<std::string>(), testing::HasSubstr("Expected samples per second"));
}

}  // namespace
