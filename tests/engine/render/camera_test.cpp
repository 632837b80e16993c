// The camera's view for frames of every shape: the set height, or with `minAspect` the set
// width for a narrower frame, the extra height above a bottom edge that stays put.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "support/bare_engine.h"

namespace {

class CameraTest : public testing_support::BareEngineTest {
 protected:
  CameraTest() : BareEngineTest(0.1) {
    auto& o = engine_.scene().CreateObject("Camera");
    o.localPosition = {1, 2, 0};
    camera = &o.AddComponent<engine::Camera>();
    camera->orthographicSize = 7.5f;
  }
  engine::Camera* camera = nullptr;
};

TEST_F(CameraTest, ANarrowerFrameKeepsTheWidthAndTheBottomEdgeAndShowsMoreAbove) {
  const struct {
    float minAspect, aspect;
    engine::Vec2 bottomLeft, topRight;
  } cases[] = {
      {0, 16.0f / 9, {1 - 13.3333f, 2 - 7.5f}, {1 + 13.3333f, 2 + 7.5f}},
      {0, 1.0f, {1 - 7.5f, 2 - 7.5f}, {1 + 7.5f, 2 + 7.5f}},  // off: the sides are cut
      {16.0f / 9, 16.0f / 9, {1 - 13.3333f, 2 - 7.5f}, {1 + 13.3333f, 2 + 7.5f}},
      {16.0f / 9, 1.0f, {1 - 13.3333f, 2 - 7.5f}, {1 + 13.3333f, 2 - 7.5f + 26.6667f}},
      {16.0f / 9, 2.0f, {1 - 15.0f, 2 - 7.5f}, {1 + 15.0f, 2 + 7.5f}},  // wider: more at the sides
  };
  for (const auto& c : cases) {
    camera->minAspect = c.minAspect;
    const engine::Vec2 bl = camera->ViewportToWorld({0, 0}, c.aspect), tr = camera->ViewportToWorld({1, 1}, c.aspect);
    EXPECT_NEAR(bl.x, c.bottomLeft.x, 1e-3f) << c.minAspect << " " << c.aspect;
    EXPECT_NEAR(bl.y, c.bottomLeft.y, 1e-3f) << c.minAspect << " " << c.aspect;
    EXPECT_NEAR(tr.x, c.topRight.x, 1e-3f) << c.minAspect << " " << c.aspect;
    EXPECT_NEAR(tr.y, c.topRight.y, 1e-3f) << c.minAspect << " " << c.aspect;
    const engine::Vec2 back = camera->WorldToViewport(tr, c.aspect);
    EXPECT_NEAR(back.x, 1, 1e-4f);
    EXPECT_NEAR(back.y, 1, 1e-4f);
  }
}

}  // namespace
