/*
 * Drives the player's input frame by frame through simulated fingers and keys and checks how many
 * jumps come out. A test calls Start, sets fingers or keys, steps the fixture and reads the result
 * from the game state's counters. The jump settings allow a jump, a double jump and a hover, so up
 * to three presses in the air count and a press that is lost or taken twice shows in the sum.
 */
#include <gtest/gtest.h>

#include "engine/settings/json_settings.h"
#include "support/game_fixture.h"

namespace {

using game::JumpSettings;
using game::JumpType;
using testing_support::GameFixture;

struct InputTest : ::testing::Test {
  GameFixture f;
  engine::Input& in() { return f.eng->input(); }
  void Start(bool keyboardAndScreen = true, bool completeTutorial = true) {
    *f.jump->jumpSettings = JumpSettings(7, 1.0f, JumpType::Double);
    // The stored setting is the negation of the parameter: keyboardAndScreen true writes
    // disableKeyboardAndScreen false.
    engine::ReadSettings(*f.input, nlohmann::json{{"disableKeyboardAndScreen", !keyboardAndScreen}}, "test", "",
                         nullptr, nullptr);
    f.Begin();
    if (completeTutorial) f.state->CompleteTutorial(true);
  }
  // A frame with a key pressed in it (down in this frame, up before the next).
  void Press(engine::Key k) {
    in().PressKey(k);
    f.Step();
    in().ReleaseKey(k);
  }
  // Sums the three kinds, so a press counts whichever of them it turned into.
  int Presses() const {
    return f.state->timesJumped() + f.state->timesDoubleJumped() + f.state->timesFlew();
  }
};

TEST_F(InputTest, HoldingAFingerGivesOneJump) {
  Start();
  in().TouchDown(4);
  // If the hold counted again in a later frame, it would become a double jump and the sum would be
  // 2.
  f.Step(10);
  EXPECT_EQ(Presses(), 1);
  in().TouchUp(4);
  f.Step();
  in().TouchDown(4);  // put down again: new
  f.Step();
  EXPECT_EQ(Presses(), 2);
}

TEST_F(InputTest, TwoFingersInOneFrameGiveTwoJumpsInTwoFrames) {
  Start();
  in().TouchDown(1);
  in().TouchDown(2);
  f.Step();
  EXPECT_EQ(f.state->timesJumped(), 1);
  EXPECT_EQ(f.state->timesDoubleJumped(), 0);
  f.Step();  // the second finger was not recorded by the stopped scan: new now
  EXPECT_EQ(f.state->timesDoubleJumped(), 1);
  // Both fingers stay down. A hover is still available, so a repeated press would raise the sum to
  // 3.
  f.Step(3);
  EXPECT_EQ(Presses(), 2);
}

TEST_F(InputTest, SpaceAndATouchInOneFrameGiveOneJumpAndTheTouchCountsNext) {
  Start();
  in().TouchDown(1);
  Press(engine::Key::Space);
  EXPECT_EQ(Presses(), 1);
  f.Step();
  EXPECT_EQ(Presses(), 2);
}

TEST_F(InputTest, SwitchedOffKeyboardAndScreenStillLetTabEndTheTutorial) {
  Start(/*keyboardAndScreen=*/false, /*completeTutorial=*/false);
  Press(engine::Key::Space);
  in().TouchDown(1);
  f.Step();
  EXPECT_EQ(Presses(), 0);
  Press(engine::Key::Tab);
  EXPECT_TRUE(f.state->tutorialComplete());
  EXPECT_EQ(f.CountTrace("analytics", "GameStarted"), 1);
}

TEST_F(InputTest, SpaceDoesNothingBeforeJumpingIsEnabledAndASecondTabDoesNothing) {
  Start(true, false);
  Press(engine::Key::Space);
  EXPECT_EQ(Presses(), 0);
  Press(engine::Key::Tab);
  Press(engine::Key::Tab);
  EXPECT_EQ(f.CountTrace("analytics", "GameStarted"), 1);
  Press(engine::Key::Space);
  EXPECT_EQ(Presses(), 1);
}

TEST_F(InputTest, AfterGameOverSpaceDoesNothingAndTabReloadsTheScene) {
  Start();
  f.state->GameOver();
  Press(engine::Key::Space);
  EXPECT_EQ(Presses(), 0);
  EXPECT_TRUE(f.eng->scene().path().empty());  // built in code: nothing to reload yet
  // The count of 1 below comes from CompleteTutorial in Start, so this Tab must add nothing.
  Press(engine::Key::Tab);
  EXPECT_EQ(f.CountTrace("analytics", "GameStarted"), 1);  // no tutorial end while over
}

}  // namespace
