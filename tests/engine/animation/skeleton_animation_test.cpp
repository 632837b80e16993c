/*
 * Checks that skeleton clips move bones as offsets from their rest pose. Each test advances an
 * engine by 0.1 s frames and reads the leg, a grandchild of the skeleton's object that the clip
 * addresses by path. The fixture gives it a rest pose before the first frame, when the named clip
 * starts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/skeleton_animation.h"
#include "engine/engine.h"

#include "support/bare_engine.h"

namespace engine {
namespace {

class SkeletonAnimationTest : public testing_support::BareEngineTest {
 protected:
  SkeletonAnimationTest()
      : BareEngineTest(0.1),
        root_(engine_.scene().CreateObject("Creature")),
        leg_(engine_.scene().CreateObject("Leg", &engine_.scene().CreateObject("Body", &root_))),
        skeleton_(root_.AddComponent<SkeletonAnimation>()) {
    leg_.localPosition = {0, -1, 0};
    leg_.localRotation = 10;
    // Keys hold a time, a rotation and an offset, blended linearly: at 0.1 s, halfway to the
    // second key, the leg is turned by 20 and raised by 0.25.
    SkeletonClip walk{"Walk", 0.4f, {{"Body/Leg", {{0, 0, {}}, {0.2f, 40, {0, 0.5f}}, {0.4f, 0, {}}}}}};
    SkeletonClip idle{"Idle", 2, {}};
    skeleton_.animations = {walk, idle};
    skeleton_.animationName = "Walk";
  }

  GameObject& root_;
  GameObject& leg_;
  SkeletonAnimation& skeleton_;
};

TEST_F(SkeletonAnimationTest, LoopsKeyframesOnScaledTimeFromTheRestPose) {
  engine_.Frame(0);  // starts with Walk, then steps 0.1 s
  EXPECT_EQ(skeleton_.CurrentAnimationName(), "Walk");
  EXPECT_NEAR(leg_.localRotation, 10 + 20, 1e-3);
  EXPECT_NEAR(leg_.localPosition.y, -1 + 0.25f, 1e-5);
  engine_.Frame(0);
  EXPECT_NEAR(leg_.localRotation, 10 + 40, 1e-3);
  engine_.Frame(0);
  engine_.Frame(0);  // 0.4 s: round again to the first key
  EXPECT_NEAR(leg_.localRotation, 10, 1e-3);
  engine_.SetTimeScale(2);
  engine_.Frame(0);  // 0.2 s of animation
  EXPECT_NEAR(leg_.localRotation, 10 + 40, 1e-3);
}

// No frame runs after SetAnimation, so the rest pose must be applied by the call itself. A refused
// name or track leaves Idle playing.
TEST_F(SkeletonAnimationTest, SwitchingPosesUnkeyedBonesAtRestAndUnknownNamesFail) {
  engine_.Frame(0);
  skeleton_.SetAnimation(0, "Idle", true);
  EXPECT_EQ(skeleton_.CurrentAnimationName(), "Idle");
  EXPECT_FLOAT_EQ(leg_.localRotation, 10);
  EXPECT_FLOAT_EQ(leg_.localPosition.y, -1);
  EXPECT_THROW(skeleton_.SetAnimation(0, "Run", true), InvalidOperationError);
  EXPECT_THROW(skeleton_.SetAnimation(1, "Walk", true), InvalidOperationError);
  EXPECT_EQ(skeleton_.CurrentAnimationName(), "Idle");
}

}  // namespace
}  // namespace engine
