/*
 * Checks the jump's phases, from rest through rise, hover and fall back to rest, against figures
 * worked out from the launch speed, a gravity of 9.81 and a frame of 1/60 s. A jump test writes
 * its settings before Begin, calls DoJump directly instead of using keys or touches, and reads
 * phase, speed, height and counters between frames. The last test runs the jump and input updates
 * by hand under the allocation counter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "engine/settings/json_settings.h"
#include "support/allocation_counter.h"
#include "support/game_fixture.h"

namespace {

using game::JumpPhase;
using game::JumpSettings;
using game::JumpType;
using testing_support::GameFixture;

constexpr float kDt = 1.0f / 60.0f;

struct JumpTest : ::testing::Test {
  GameFixture f{kDt};
  void Use(float speed, float hover, JumpType type) {
    *f.jump->jumpSettings = JumpSettings(speed, hover, type);
  }
  float Y() const { return f.player->Position().y; }
  // Steps until the creature lands; returns the frames it took.
  int StepUntilLanded(int limit = 1000) {
    // The limit turns a fall that never ends into -1 instead of a hang. The step comes before the
    // look at the phase, so the result is at least 1 even when the creature is already Idle.
    for (int i = 1; i <= limit; ++i) {
      f.Step();
      if (f.jump->phase() == JumpPhase::Idle) return i;
    }
    return -1;
  }
};

TEST_F(JumpTest, AJumpRisesTurnsAtTheTopAndLandsExactlyOnTheGround) {
  Use(5, 0, JumpType::Single);
  f.Begin();
  f.jump->DoJump();
  // Phase, speed and count change inside DoJump itself, before a frame has run.
  EXPECT_EQ(f.jump->phase(), JumpPhase::Up);
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 5);
  EXPECT_EQ(f.state->timesJumped(), 1);

  float lastY = Y();
  int rising = 0;
  while (f.jump->phase() == JumpPhase::Up) {
    f.Step();
    // The frame that turns ends in Down with speed 0 and would fail these checks, so it is left
    // out of the count.
    if (f.jump->phase() == JumpPhase::Up) {
      EXPECT_GT(f.jump->verticalSpeed(), 0);
      EXPECT_GT(Y(), lastY);
      lastY = Y();
      ++rising;
    }
  }
  // v = 5 - 9.81 t reaches 0 after 0.51 s: frame 31 turns.
  EXPECT_EQ(rising, 30);
  EXPECT_EQ(f.jump->phase(), JumpPhase::Down);
  // Frame 31 would give 5 - 9.81 * 31 / 60 = -0.07; the turn sets the speed to 0 instead, so the
  // fall starts from rest.
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 0);
  EXPECT_NEAR(StepUntilLanded(), 31, 1);  // the fall mirrors the rise
  // Whole frames of falling would hardly end at exactly -3, so this shows that landing sets the
  // height to the ground's.
  EXPECT_FLOAT_EQ(Y(), -3.0f);
  EXPECT_EQ(f.animator->Count("StartLand"), 1);
  EXPECT_EQ(f.animator->Count("StartFall"), 1);
}

// What each press does, from rest, with a frame between presses.
struct PressCase {
  const char* name;
  JumpSettings settings;
  // One entry for each press, so the length is also the number of presses. The phase is read right
  // after DoJump, before the frame runs.
  std::vector<JumpPhase> phaseAfterPress;
  int jumped, doubled, flew;
};

TEST_F(JumpTest, PressesInTheAirFollowTheSettings) {
  const PressCase cases[] = {
      {"single, no hover: a press in the air does nothing", {7, 0, JumpType::Single},
       {JumpPhase::Up, JumpPhase::Up, JumpPhase::Up}, 1, 0, 0},
      {"single with hover: jump, then hover", {7, 1.5f, JumpType::Single},
       {JumpPhase::Up, JumpPhase::Hover, JumpPhase::Hover}, 1, 0, 1},
      {"double with hover: jump, double jump, hover, then nothing", {7, 1.5f, JumpType::Double},
       {JumpPhase::Up, JumpPhase::Up, JumpPhase::Hover, JumpPhase::Hover}, 1, 1, 1},
      {"double, no hover", {7, 0, JumpType::Double}, {JumpPhase::Up, JumpPhase::Up, JumpPhase::Up}, 1, 1, 0},
  };
  for (const PressCase& c : cases) {
    // A fresh game for each row, since counters and phase would carry over from the row before.
    GameFixture g{kDt};
    *g.jump->jumpSettings = c.settings;
    g.Begin();
    for (std::size_t i = 0; i < c.phaseAfterPress.size(); ++i) {
      g.jump->DoJump();
      EXPECT_EQ(g.jump->phase(), c.phaseAfterPress[i]) << c.name << ", press " << i + 1;
      // One frame is too short to leave a phase by itself: at speed 7 the rise lasts about 0.71 s,
      // and the hover 1.5 s.
      g.Step();
    }
    EXPECT_EQ(g.state->timesJumped(), c.jumped) << c.name;
    EXPECT_EQ(g.state->timesDoubleJumped(), c.doubled) << c.name;
    EXPECT_EQ(g.state->timesFlew(), c.flew) << c.name;
  }
}

TEST_F(JumpTest, AHoverHoldsTheHeightForItsScaledTimeThenFallsFromRest) {
  Use(7, 1.5f, JumpType::Double);
  f.Begin();
  f.jump->DoJump();
  // Five frames take 5 * 9.81 / 60 = 0.82 off the speed, so reading 7 after the next press proves
  // that the double jump sets it anew.
  f.Step(5);
  f.jump->DoJump();  // double jump: speed back to 7
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 7);
  f.Step(3);
  f.jump->DoJump();  // hover
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 0);
  const float height = Y();
  // 1.5 s at 1/60: the 90th frame ends the hover (float sums may need one more).
  int frames = 0;
  while (f.jump->phase() == JumpPhase::Hover) {
    f.Step();
    ++frames;
    // This also runs after the frame that ends the hover, so that frame must not move the creature
    // either.
    EXPECT_FLOAT_EQ(Y(), height);
  }
  EXPECT_NEAR(frames, 90, 1);
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 0);
  f.jump->DoJump();  // nothing left to do in the air
  EXPECT_EQ(f.jump->phase(), JumpPhase::Down);
  f.Step();  // from rest: the first frame of the fall does not move
  EXPECT_FLOAT_EQ(Y(), height);
  f.Step();
  EXPECT_LT(Y(), height);
  // A frame moves by the speed it starts with and then adds gravity: two frames give -2 * 9.81 /
  // 60 = -0.327, though only the second one moved.
  EXPECT_NEAR(f.jump->verticalSpeed(), -2 * 9.81f * kDt, 1e-5);
}

TEST_F(JumpTest, TheTimeScaleSpeedsTheHoverUp) {
  Use(7, 1.0f, JumpType::Single);
  f.Begin();
  f.eng->SetTimeScale(2.0f);
  f.jump->DoJump();
  f.jump->DoJump();
  int frames = 0;
  while (f.jump->phase() == JumpPhase::Hover) {
    f.Step();
    ++frames;
  }
  // At scale 2 a frame counts as 2/60 s, so the hover of 1 s takes 30 frames instead of 60.
  EXPECT_NEAR(frames, 30, 1);
}

TEST_F(JumpTest, NextSettingsWaitForTheGround) {
  Use(5, 0, JumpType::Single);
  f.Begin();
  f.jump->DoJump();
  f.jump->SetNextJumpSettings(std::make_shared<JumpSettings>(9, 0.5f, JumpType::Unknown));
  f.Step();
  EXPECT_FLOAT_EQ(f.jump->jumpSettings->jumpSpeed, 5);  // the current jump is unchanged
  StepUntilLanded();
  f.Step();  // first frame in Idle merges
  EXPECT_FALSE(f.jump->hasNextJumpSettings());
  EXPECT_FLOAT_EQ(f.jump->jumpSettings->jumpSpeed, 9);
  EXPECT_FLOAT_EQ(f.jump->jumpSettings->hoverTime, 0.5f);
  EXPECT_EQ(f.jump->jumpSettings->jumpType, JumpType::Single);  // Unknown leaves it
  f.jump->DoJump();
  EXPECT_FLOAT_EQ(f.jump->verticalSpeed(), 9);
}

TEST(JumpMerge, UnsetFieldsKeepTheTarget) {
  JumpSettings target(6, 1.5f, JumpType::Double);
  // A negative speed and the type Unknown mean unset. A hover of 0 is a real value: it replaces
  // the 1.5 and takes the hover away.
  game::JumpController::MergeJumpSettings(target, JumpSettings(-1, 0, JumpType::Unknown));
  EXPECT_FLOAT_EQ(target.jumpSpeed, 6);
  EXPECT_FLOAT_EQ(target.hoverTime, 0);
  EXPECT_EQ(target.jumpType, JumpType::Double);
}

TEST_F(JumpTest, DepthIsAlwaysZeroAndAZeroSpeedJumpLandsAgain) {
  Use(0, 0, JumpType::Single);
  f.player->localPosition.z = 4;
  f.Begin();
  EXPECT_FLOAT_EQ(f.player->Position().z, 0);
  f.jump->DoJump();
  f.Step();
  EXPECT_EQ(f.jump->phase(), JumpPhase::Down);
  // A launch speed of 0 turns in the first frame. Any result above 0, rather than the -1 of the
  // limit, shows that the creature does not stay stuck in Down.
  EXPECT_GT(StepUntilLanded(), 0);
}

// --- allocation: the per-frame steps allocate nothing ---

}  // namespace

namespace {

TEST(JumpAllocation, JumpAndInputFramesAllocateNothing) {
  GameFixture f{kDt};
  *f.jump->jumpSettings = JumpSettings(7, 1.0f, JumpType::Double);
  engine::ReadSettings(*f.input, nlohmann::json{{"disableKeyboardAndScreen", false}}, "test", "", nullptr, nullptr);
  f.Begin();
  f.state->CompleteTutorial(true);
  f.Step();
  f.eng->input().TouchDown(1);
  f.eng->input().TouchDown(2);
  f.Step(2);  // let the touch sets grow to their working size
  f.eng->input().TouchUp(1);
  f.eng->input().TouchUp(2);
  f.Step();

  f.eng->traceSink = nullptr;       // the test's own recorder allocates, the game does not
  f.animator->calls.reserve(4096);  // likewise
  // Made after the set-up and warm-up, whose allocations must not count.
  testing_support::AllocationCounter counter;
  for (int frame = 0; frame < 400; ++frame) {
    // Presses, touches and landings in every phase.
    if (frame % 50 == 0) f.jump->DoJump();
    if (frame % 50 == 10) f.jump->DoJump();
    if (frame % 50 == 20) f.jump->DoJump();
    if (frame % 50 == 30) f.eng->input().TouchDown(3);
    if (frame % 50 == 40) f.eng->input().TouchUp(3);
    // The two updates are called directly, because Step would also run the rest of the engine
    // under the counter.
    f.jump->Update();
    f.input->Update();
  }
  EXPECT_EQ(counter.Count(), 0u);
  // The warm-up touches already made one jump and left the creature in the air, so at least 4
  // means three landings followed by new jumps within the loop. Without them, a count of 0 would
  // prove little.
  EXPECT_GT(f.state->timesJumped(), 3);
}

}  // namespace
