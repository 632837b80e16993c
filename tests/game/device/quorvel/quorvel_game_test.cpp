// The whole game, headless, with the virtual device: the script squeezes, the trace shows
// the connection, the jump, the motor commands and the reconnection after the background.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/device/device_fixture.h"
#include "support/headless_run.h"

namespace {

using testing::ElementsAre;

// Turns one field of each record into text so that lists can be compared with ElementsAre. A
// string gives its bare content, while anything else is dumped, so the number 25 becomes "25";
// dumping strings too would wrap them in quotes. The field must be present in each record, since a
// const json object cannot add a missing key.
std::vector<std::string> Values(const std::vector<nlohmann::json>& records, const char* field) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r[field].is_string() ? r[field].get<std::string>() : r[field].dump());
  return out;
}

class WholeGame : public testing::TestWithParam<std::string> {};

TEST_P(WholeGame, ASqueezeJumpsAndTheMotorRunsForItsTime) {
  testing_support::HeadlessRun run(GetParam() == device_testing::CentralBackend() ? "squeeze-central" : "squeeze-bridge");
  run.Script(R"({"steps": [
    {"frame": 5, "press": "Tab"},
    {"frame": 300, "squeeze": 12000},
    {"frame": 320, "squeeze": [40000, 41000]},
    {"frame": 350, "squeeze": 12000},
    {"frame": 380, "background": true},
    {"frame": 390, "background": false}
  ]})");
  ASSERT_EQ(run.Run({"--device", GetParam(), "--frames", "700"}), 0) << run.Stderr();

  // Checked first, so that the next line does not index an empty result.
  ASSERT_EQ(run.Find("counter", "timesJumped", 1).size(), 1u);
  const long jumpFrame = run.Find("counter", "timesJumped", 1)[0]["frame"];
  EXPECT_GT(jumpFrame, 320);
  EXPECT_LT(jumpFrame, 330);

  std::vector<nlohmann::json> connection, link;
  // Connection records are kept apart because their states are compared as an exact sequence; for
  // the rest only the last state matters.
  for (const auto& r : run.OfType("device")) (r["source"] == "connection" ? connection : link).push_back(r);
  // Back from the background, the device is connected again by itself.
  EXPECT_THAT(Values(connection, "state"), ElementsAre("Initializing", "WaitingForData", "Initialized", "NotInitialized",
                                                       "Initializing", "WaitingForData", "Initialized"));
  // Index 4 is the second "Initializing", the first state after "NotInitialized". The background
  // ends at frame 390, so connecting must begin in that frame or the next.
  EXPECT_GE(connection[4]["frame"].get<long>(), 390);
  EXPECT_LE(connection[4]["frame"].get<long>(), 391);
  ASSERT_FALSE(link.empty());
  EXPECT_EQ(link.back()["state"], "Initialized");

  EXPECT_THAT(Values(run.OfType("ble.write"), "bytes"),
              ElementsAre("01AAAABBCC10", "02AABBCCCC19", "02AABBCCCC00", "FFFFFFFFFFFF", "01AAAABBCC10"));
  const auto motor = run.OfType("motor");
  EXPECT_THAT(Values(motor, "speed"), ElementsAre("25", "0"));
  // 0.25 s of 1/60 s frames
  ASSERT_EQ(motor.size(), 2u);
  EXPECT_EQ(motor[0]["frame"], jumpFrame);
  // 0.25 s at 60 frames a second is 15 frames, so the stop may fall 14 to 16 frames after the
  // jump.
  EXPECT_NEAR(motor[1]["frame"].get<long>() - jumpFrame, 15, 1);
  // The message is only built when the check fails, so [0] is never read from an empty list.
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error")[0].dump();
}

// Tests are named by position, so the order of the values and the order in the name function must
// stay in step: index 0 is the central back end.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, WholeGame,
                         testing::Values(device_testing::CentralBackend(), device_testing::BridgeBackend()),
                         [](const auto& info) { return info.index == 0 ? std::string("Central") : std::string("Bridge"); });

TEST(WholeGameScript, ASqueezeStepWithoutTheVirtualDeviceIsAClearError) {
  testing_support::HeadlessRun run("squeeze-none");
  run.Script(R"({"steps": [{"frame": 2, "squeeze": 40000}]})");
  // Frame 2 lies inside the 10 frames, so the run cannot succeed merely by ending before the
  // squeeze step.
  EXPECT_NE(run.Run({"--device", "none", "--frames", "10"}), 0);
  EXPECT_THAT(run.Stderr(), testing::HasSubstr("squeeze: needs the virtual device"));
}

}  // namespace
