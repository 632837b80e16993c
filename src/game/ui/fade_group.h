#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"

namespace game {

// The images and texts below an object, faded in or out together from the alphas the scene
// gave them. A panel's border is a rectangle drawn under its fill, so it fades with it: left
// opaque, it would show the whole box as a pale block while the fill is faint.
class FadeGroup {
 public:
  // Takes the elements below `root` and their alphas as they stand now.
  void Take(engine::GameObject& root);
  bool empty() const { return parts_.empty(); }
  // Every element at its own alpha times `f` (0..1).
  void Apply(float f);

 private:
  struct Part {
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Text> text;
    float alpha = 1;
    float borderAlpha = 0;
  };
  std::vector<Part> parts_;
};

}  // namespace game
