/*
 * Works out how many frame pixels a canvas unit covers and how large the frame is in those units,
 * asking the platform for the frame's size on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {

float Canvas::ScaleFor(int frameWidth, int frameHeight, Vec2 reference) {
  // Never zero or negative here, because Rect divides by the result.
  if (frameWidth <= 0 || frameHeight <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  // A 1920×1440 frame against 1280×720 gives min(1.5, 2) = 1.5.
  return std::min(static_cast<float>(frameWidth) / reference.x, static_cast<float>(frameHeight) / reference.y);
}

float Canvas::DefaultScale(const Engine& engine) {
  auto& platform = const_cast<Engine&>(engine).platform();
  return ScaleFor(platform.FrameWidth(), platform.FrameHeight(), kReference);
}

float Canvas::Scale() const {
  Platform& p = engine().platform();
  return ScaleFor(p.FrameWidth(), p.FrameHeight(), referenceResolution);
}

UiRect Canvas::Rect() const {
  Platform& p = engine().platform();
  const float s = Scale();
  return {{0, 0}, {static_cast<float>(p.FrameWidth()) / s, static_cast<float>(p.FrameHeight()) / s}};
}

}  // namespace engine
