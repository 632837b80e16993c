// The scrolling ground: strips end to end that move at the ground's speed on game time,
// wrap to the right end of the row once past the left, and stand still in a pause.
#include <gtest/gtest.h>

#include "game/world/ground_scroller.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using testing_support::GameFixture;

struct ScrollerTest : ::testing::Test {
  GameFixture f{0.1};
  GroundScroller* scroller = nullptr;
  engine::GameObject* a = nullptr;
  engine::GameObject* b = nullptr;

  void SetUp() override {
    a = &f.eng->scene().CreateObject("Ground");
    a->localPosition = {0, -7.5f, 0};
    b = &f.eng->scene().CreateObject("GroundNext");
    b->localPosition = {28, -7.5f, 0};
    scroller = &f.eng->scene().CreateObject("World").AddComponent<GroundScroller>();
    scroller->strips = {a->ToRef(), b->ToRef()};
    scroller->speed = 0;  // still through the first frame, so the tests start from the scene's places
    scroller->period = 28;
    f.Begin();
    scroller->speed = -1.5f;
  }
};

TEST_F(ScrollerTest, StripsMoveTogetherAtTheGroundsSpeedAndWrapToTheRightEnd) {
  const float x0 = a->Position().x;
  f.Step(10);  // 1 s
  EXPECT_NEAR(a->Position().x - x0, -1.5f, 1e-4f);
  EXPECT_NEAR(b->Position().x - a->Position().x, 28.0f, 1e-4f);
  EXPECT_FLOAT_EQ(a->Position().y, -7.5f);
  // Past the left end by a whole strip, the first goes on after the second: the row never ends.
  const struct {
    float seconds;
    float a, b;
  } cases[] = {{17.0f, -27.0f, 1.0f}, {2.0f, 26.0f, -2.0f}, {18.0f, -1.0f, 27.0f}};
  double t = 1;
  for (const auto& c : cases) {
    scroller->Scroll(c.seconds);
    t += c.seconds;
    EXPECT_NEAR(a->Position().x, c.a, 1e-3f) << "after " << t << " s";
    EXPECT_NEAR(b->Position().x, c.b, 1e-3f) << "after " << t << " s";
  }
  EXPECT_NEAR(scroller->travelled(), -1.5 * t, 1e-6);
}

TEST_F(ScrollerTest, APauseOrGameOverHoldsTheGroundAndTheTimeScaleSpeedsItUp) {
  f.state->Pause(true);
  f.Step(10);
  EXPECT_FLOAT_EQ(a->Position().x, 0.0f);
  f.state->Pause(false);
  f.eng->SetTimeScale(2);
  f.Step(10);  // 1 real second at twice the speed
  EXPECT_NEAR(a->Position().x, -3.0f, 1e-4f);
  f.state->GameOver();
  f.Step(10);
  EXPECT_NEAR(a->Position().x, -3.0f, 1e-4f);
}

}  // namespace
}  // namespace game
