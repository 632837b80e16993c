#pragma once

namespace engine {

// The loop's clocks. Nothing in the game reads a clock of its own: time comes from here.
struct Time {
  float deltaTime = 0;          // scaled frame time: unscaledDeltaTime × timeScale
  float unscaledDeltaTime = 0;  // real frame time, after the clamp
  float timeScale = 1;          // global time scale, set by the game
  double realTime = 0;          // real seconds since start, sum of unscaledDeltaTime
  double scaledTime = 0;        // sum of deltaTime
  long frameCount = 0;          // frames started so far; the first frame is frame 0
  float maxFrameLength = 0.1f;  // a longer frame counts as this long (a stall must not teleport creatures)
};

}  // namespace engine
