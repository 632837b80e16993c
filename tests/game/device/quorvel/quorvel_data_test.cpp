/*
 * Checks the Quorvel byte format on its own, with no adapter or device running: 20-byte samples
 * decoded into QuorvelData and encoded back, and command text turned into bytes. Most tests walk a
 * table or list, and SCOPED_TRACE names the entry that failed. Bad input has to surface as
 * InvalidOperationError, with the exact message pinned for wrong lengths and empty text.
 */
#include "game/device/quorvel/quorvel_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/error.h"

namespace game {
namespace {

using quorvel_wire::DecodeSample;
using quorvel_wire::HexToBytes;
using Bytes = std::vector<std::uint8_t>;

// Bytes not given stay zero, so a short list still makes a full sample; more than 20 makes at()
// throw.
std::array<std::uint8_t, 20> Sample(std::initializer_list<int> bytes) {
  std::array<std::uint8_t, 20> out{};
  std::size_t i = 0;
  for (int b : bytes) out.at(i++) = static_cast<std::uint8_t>(b);
  return out;
}

// Bytes 1 to 18 hold nine 16-bit values, low byte first: 0x34, 0x12 gives 0x1234 = 4660. The first
// three are unsigned and the other six signed, so FF FF reads as 65535 in one group and -1 in the
// other.
TEST(QuorvelDataDecode, ReadsEveryFieldLittleEndianAndIgnoresTheEndBytes) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, 20> bytes;
    QuorvelData expected;
  };
  const Case cases[] = {
      {"mixed signs",
       Sample({0x00, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0xAA}),
       {4660, 65535, 0, -1, 1, -32768, 0, 0, 0}},
      {"end bytes differ",
       Sample({0x7E, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0x01}),
       {4660, 65535, 0, -1, 1, -32768, 0, 0, 0}},
      {"every field distinct",
       Sample({0, 1, 0, 2, 0, 0x10, 0x27, 0xFF, 0x7F, 0x00, 0x80, 0xFE, 0xFF, 3, 0, 0xFD, 0xFF, 0x00, 0x01, 0}),
       {1, 2, 10000, 32767, -32768, -2, 3, -3, 256}},
      {"all ones", Sample({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       {65535, 65535, 65535, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeSample(c.bytes.data(), 20), c.expected);
  }
}

TEST(QuorvelDataDecode, OnlyTheLengthIsTestedNotTheBufferSize) {
  std::array<std::uint8_t, 512> buffer{};
  // The filler makes a read past byte 19 visible: it would bring in 0xEE where the sample has
  // zeros.
  buffer.fill(0xEE);
  const auto head = Sample({0, 0x10, 0x00, 0x20, 0x00});
  std::copy(head.begin(), head.end(), buffer.begin());
  const QuorvelData d = DecodeSample(buffer.data(), 20);
  EXPECT_EQ(d.fsr1, 0x10);
  EXPECT_EQ(d.fsr2, 0x20);
  EXPECT_EQ(d.gyroZ, 0);
}

TEST(QuorvelDataDecode, RejectsEveryOtherLength) {
  std::array<std::uint8_t, 512> buffer{};
  for (int length : {0, 19, 21, 512, -1}) {
    try {
      DecodeSample(buffer.data(), length);
      // Without this, a length wrongly accepted would pass unnoticed; being non-fatal, it lets the
      // remaining lengths run.
      ADD_FAILURE() << "length " << length << " was accepted";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_EQ(std::string(e.what()), "Expected 20 bytes but found: " + std::to_string(length));
    }
  }
}

TEST(QuorvelDataEncode, RoundTripsThroughTheDecoder) {
  // 36000 is above 32767, so it survives only if the field stays unsigned both ways.
  const QuorvelData s{36000, 123, 2500, -300, 0, 16384, -1, 7, -32768};
  std::array<std::uint8_t, 20> bytes{};
  quorvel_wire::EncodeSample(s, bytes.data());
  EXPECT_EQ(DecodeSample(bytes.data(), 20), s);
}

TEST(QuorvelCommandText, ConvertsToBytes) {
  struct Case {
    const char* hex;
    Bytes bytes;
  };
  // Dashes are skipped, and an odd digit count is padded in front, so "abc" becomes 0A BC. Text of
  // dashes alone gives no bytes, whereas empty text throws.
  const Case cases[] = {
      {"01AAAABBCC10", {0x01, 0xAA, 0xAA, 0xBB, 0xCC, 0x10}},
      {"FFFFFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"01-AA", {0x01, 0xAA}},
      {"abc", {0x0A, 0xBC}},
      {"aBcD", {0xAB, 0xCD}},
      {"-A-", {0x0A}},
      {"-", {}},
      {"---", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(HexToBytes(c.hex), c.bytes);
  }
}

TEST(QuorvelCommandText, RejectsEmptyTextAndNonHexPairs) {
  EXPECT_THAT([] { HexToBytes(""); },
              testing::ThrowsMessage<engine::InvalidOperationError>(testing::StrEq("Data cannot be empty")));
  // A lenient parser such as strtol would take the space, the plus sign and the 0x prefix.
  for (const char* bad : {"0G", "zz12", "01 2", "+1", "0x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HexToBytes(bad), engine::InvalidOperationError);
  }
}

TEST(QuorvelCommandText, MotorSpeedIsClampedToTwoUpperCaseDigits) {
  struct Case {
    int speed;
    std::uint8_t byte;
    const char* hex;
  };
  // The leading zero matters: with "5" the command would have 11 digits, and padding in front
  // would shift every byte, to 00 2A AB BC CC C5.
  const Case cases[] = {{-5, 0x00, "00"}, {0, 0x00, "00"}, {5, 0x05, "05"}, {10, 0x0A, "0A"},
                        {100, 0x64, "64"}, {250, 0x64, "64"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(quorvel_wire::MotorSpeedHex(c.speed), c.hex);
    EXPECT_EQ(HexToBytes(std::string("02AABBCCCC") + quorvel_wire::MotorSpeedHex(c.speed)),
              (Bytes{0x02, 0xAA, 0xBB, 0xCC, 0xCC, c.byte}));
  }
}

}  // namespace
}  // namespace game
