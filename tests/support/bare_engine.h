#pragma once
// An engine with nothing but itself: no window, no game components, frames of a fixed length.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"

namespace testing_support {

inline engine::EngineConfig FixedFrames(double length) {
  engine::EngineConfig config;
  config.fixedFrameLength = length;
  return config;
}

inline std::unique_ptr<engine::Engine> BareEngine(double frameLength) {
  return std::make_unique<engine::Engine>(FixedFrames(frameLength), std::make_unique<engine::NullPlatform>(),
                                          std::make_shared<engine::Registry>());
}

// A test on a bare engine; the test builds its objects in engine_.scene().
class BareEngineTest : public ::testing::Test {
 protected:
  explicit BareEngineTest(double frameLength) : owned_(BareEngine(frameLength)), engine_(*owned_) {}

 private:
  std::unique_ptr<engine::Engine> owned_;

 protected:
  engine::Engine& engine_;
};

}  // namespace testing_support
