// Recorded device sessions: a recording of a virtual-device session replays to the same
// jumps in the same frames, and a damaged recording is refused with its line number.
#include "game/device/replay/device_recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/error.h"
#include "support/headless_run.h"

namespace {

using testing::HasSubstr;

const std::string kHeader = R"({"format":"chimera-chomp device recording","version":1,"streamStart":0.5})";
// 40 hexadecimal digits, which read back as 20 bytes.
const std::string kSample = R"({"t":0.25,"sample":"AA2EE02EE0C4090100FFFFE80303000300FDFF55"})";

// Parses a recording held in memory. No file is opened: "rec.jsonl" is only the name that the
// error messages begin with.
game::DeviceRecording Read(const std::string& text) {
  std::istringstream in(text);
  return game::DeviceRecording::Read(in, "rec.jsonl");
}

TEST(DeviceRecording, ReadsTheHeaderSamplesAndWrites) {
  // The sample line ends in "\r\n" and the others in "\n" or nothing, and all three must read. The
  // first two events share the time 0.25: equal times are accepted, only a step backwards is
  // refused.
  const game::DeviceRecording r =
      Read(kHeader + "\n" + kSample + "\r\n" +
           R"({"t":0.25,"write":"01AAAABBCC10","service":"svc","characteristic":"chr"})" + "\n" +
           R"({"t":0.5,"sample":""})");
  EXPECT_DOUBLE_EQ(r.streamStart, 0.5);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0].kind, game::RecordedEvent::Kind::Sample);
  EXPECT_EQ(r.events[0].bytes.size(), 20u);
  EXPECT_EQ(r.events[0].bytes[1], 0x2E);
  EXPECT_EQ(r.events[1].kind, game::RecordedEvent::Kind::Write);
  EXPECT_EQ(r.events[1].bytes, (std::vector<std::uint8_t>{0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10}));
  EXPECT_EQ(r.events[1].characteristic, "chr");
  EXPECT_TRUE(r.events[2].bytes.empty()) << "an empty notification is what the game received";

  // A line spelled otherwise than the recorder writes it (spaces, order, escapes) reads the same.
  const game::DeviceRecording spelled =
      Read(kHeader + "\n" + R"({ "sample" : "\u0041A2e" , "t" : 25e-2 })" + "\n" + R"({"t":0.5,"sample":"aa"})");
  ASSERT_EQ(spelled.events.size(), 2u);
  EXPECT_DOUBLE_EQ(spelled.events[0].t, 0.25);
  EXPECT_EQ(spelled.events[0].bytes, (std::vector<std::uint8_t>{0xAA, 0x2E}));
  EXPECT_EQ(spelled.events[1].bytes, (std::vector<std::uint8_t>{0xAA}));
}

TEST(DeviceRecording, ADamagedRecordingNamesItsLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Some cases sit just past a limit: 1026 digits make 513 bytes where 512 are allowed, and 5000
  // spaces pass the 4096 characters of a line. The time 0.2 is reported as 0.20000000000000001
  // because it is printed with 17 digits. 1e400 does not fit a double and 01 has a leading zero,
  // so both count as invalid JSON. The text cut off inside a string stands for a recording that
  // was broken off while being written.
  const std::vector<Case> cases = {
      {"", "rec.jsonl: line 1: empty file"},
      {R"({"format":"something else","version":1,"streamStart":0})", "rec.jsonl: line 1: not a device recording"},
      {R"({"format":"chimera-chomp device recording","version":2,"streamStart":0})", "line 1: unknown version 2"},
      {R"({"format":"chimera-chomp device recording","version":1})", "line 1: missing \"streamStart\""},
      {kHeader + "\n" + kSample + "\n{\"t\":0.3,\"sample\":\"AA2", "rec.jsonl: line 3: not valid JSON"},
      {kHeader + "\n" + kSample + "\n\n" + kSample, "line 3: empty line"},
      {kHeader + "\n[1]", "line 2: expected a JSON object"},
      {kHeader + "\n" + R"({"t":-1,"sample":"AA"})", "line 2: \"t\" must be a finite number of seconds"},
      {kHeader + "\n" + R"({"t":"0","sample":"AA"})", "line 2: \"t\" must be a number"},
      {kHeader + "\n" + R"({"sample":"AA"})", "line 2: missing \"t\""},
      {kHeader + "\n" + kSample + "\n" + R"({"t":0.2,"sample":"AA"})", "line 3: time 0.20000000000000001 is before"},
      {kHeader + "\n" + R"({"t":0,"sample":"AAB"})", "line 2: \"sample\" has an odd number"},
      {kHeader + "\n" + R"({"t":0,"sample":"AG"})", "line 2: \"sample\" is not hexadecimal at \"AG\""},
      {kHeader + "\n" + R"({"t":0,"sample":7})", "line 2: \"sample\" must be a text"},
      {kHeader + "\n" + R"({"t":0,"sample":")" + std::string(1026, 'A') + "\"}", "holds more than 512 bytes"},
      {kHeader + "\n" + R"({"t":0})", "line 2: expected exactly one of"},
      {kHeader + "\n" + R"({"t":0,"sample":"AA","write":"AA"})", "line 2: expected exactly one of"},
      {kHeader + "\n" + R"({"t":0,"sample":"AA","extra":1})", "line 2: unknown field \"extra\""},
      {kHeader + "\n" + R"({"t":0,"write":"AA","service":"s"})", "line 2: \"characteristic\" must be"},
      {kHeader + "\n" + R"({"t":0,"write":"","service":"s","characteristic":"c"})", "line 2: \"write\" holds no"},
      {kHeader + "\n" + std::string(5000, ' '), "line 2: longer than 4096 characters"},
      // A field named twice would leave which value counts to the parser.
      {kHeader + "\n" + R"({"t":0.25,"t":0.1,"sample":"AA"})", "line 2: the field \"t\" is given twice"},
      {kHeader + "\n" + kSample + "\n" + R"({"t":0.3,"sample":"AA","sample":"AX"})",
       "line 3: the field \"sample\" is given twice"},
      {R"({"format":"chimera-chomp device recording","version":1,"version":2,"streamStart":0})",
       "line 1: the field \"version\" is given twice"},
      {kHeader + "\n" + R"({"t":1e400,"sample":"AA"})", "line 2: not valid JSON"},
      {kHeader + "\n" + R"({"t":01,"sample":"AA"})", "line 2: not valid JSON"},
  };
  for (const Case& c : cases) {
    // Cut to 120 characters, as some cases are thousands of characters long.
    SCOPED_TRACE(c.text.substr(0, 120));
    try {
      Read(c.text);
      // Reached only when Read returns. An exception of another type passes the catch below and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.error));
    }
  }
}

// Lists the frame of each trace record of one counter, in trace order and whatever value it holds.
// Two records in one frame give that frame twice, so comparing two lists also compares the number
// of changes. Records without a name are skipped.
std::vector<long> FramesOf(const testing_support::HeadlessRun& run, const std::string& counter) {
  std::vector<long> frames;
  for (const nlohmann::json& r : run.OfType("counter"))
    if (r.value("name", "") == counter) frames.push_back(r.value("frame", 0L));
  return frames;
}

TEST(DeviceReplay, ARecordedVirtualSessionReplaysToTheSameJumpsInTheSameFrames) {
  testing_support::HeadlessRun live("record");
  // Squeezes of every kind the detector sees: firm, one-sided, held, and quick in succession.
  live.Script(R"({"steps": [{"frame": 1, "press": "Tab"},
    {"frame": 300, "squeeze": 42000}, {"frame": 320, "squeeze": 12000},
    {"frame": 330, "squeeze": [65535, 30000]}, {"frame": 335, "squeeze": 12000},
    {"frame": 380, "squeeze": 42000}, {"frame": 460, "squeeze": 12000},
    {"frame": 465, "squeeze": 42000}, {"frame": 475, "squeeze": 12000}]})");
  // The replay below uses the same seed and the same 560 frames, so the source of the device data
  // is what differs between the two runs.
  ASSERT_EQ(live.Run({"--device", "sim", "--seed", "7", "--frames", "560", "--record-device",
                      live.Path("session.jsonl")}),
            0)
      << live.Stderr();
  const std::vector<long> jumps = FramesOf(live, "timesJumped");
  // The three counters are added up because a squeeze may count as a jump, a double jump or a
  // flight. Without this check two sessions with no jumps would compare as equal and prove
  // nothing.
  ASSERT_GE(jumps.size() + FramesOf(live, "timesDoubleJumped").size() + FramesOf(live, "timesFlew").size(), 3u)
      << "the session must hold jumps to compare";

  testing_support::HeadlessRun replay("replay");
  // The script has no squeeze steps, so the jumps can only come from the recording. Tab is pressed
  // at the same frame as in the live run.
  replay.Script(R"({"steps": [{"frame": 1, "press": "Tab"}]})");
  ASSERT_EQ(replay.Run({"--device", "replay:" + live.Path("session.jsonl"), "--seed", "7", "--frames", "560"}), 0)
      << replay.Stderr();
  for (const char* counter : {"timesJumped", "timesDoubleJumped", "timesFlew"}) {
    SCOPED_TRACE(counter);
    EXPECT_EQ(FramesOf(replay, counter), FramesOf(live, counter));
  }
  // The recording holds the samples and the commands in the documented form.
  std::ifstream in(live.Path("session.jsonl"));
  const game::DeviceRecording r = game::DeviceRecording::Read(in, "session.jsonl");
  long samples = 0, writes = 0;
  // Both counters are long, so the conditional yields the variable itself and ++ raises the chosen
  // one.
  for (const game::RecordedEvent& e : r.events) (e.kind == game::RecordedEvent::Kind::Sample ? samples : writes)++;
  EXPECT_GT(samples, 200);
  EXPECT_GT(writes, 0);
}

TEST(DeviceReplay, ADamagedRecordingStopsTheGameWithTheLineNumber) {
  testing_support::HeadlessRun run("damaged");
  std::ofstream(run.Path("bad.jsonl")) << kHeader << "\n" << kSample << "\n" << R"({"t":0.3,"sample":"AX"})" << "\n";
  EXPECT_EQ(run.Run({"--device", "replay:" + run.Path("bad.jsonl")}), 1);
  EXPECT_THAT(run.Stderr(), HasSubstr("bad.jsonl: line 3: \"sample\" is not hexadecimal at \"AX\""));

  // This file is never written, so opening it fails, and the exit code is 1 as for a damaged one.
  EXPECT_EQ(run.Run({"--device", "replay:" + run.Path("missing.jsonl")}), 1);
  EXPECT_THAT(run.Stderr(), HasSubstr("missing.jsonl: cannot open the recording"));
  // The folder was not created, so the recorder cannot open its output; the run must stop with an
  // error instead of playing on unrecorded.
  EXPECT_EQ(run.Run({"--device", "sim", "--record-device", run.Path("no/such/folder/rec.jsonl")}), 1);
  EXPECT_THAT(run.Stderr(), HasSubstr("cannot write the recording"));
}

}  // namespace
