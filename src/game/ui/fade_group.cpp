/*
 * Keeps each element's starting alpha and sets later alphas from it, so repeated fades do not
 * build up.
 */
#include "game/ui/fade_group.h"

namespace game {

void FadeGroup::Take(engine::GameObject& root) {
  // Taken again at half fade, an element of alpha 0.8 would be kept at 0.4, and a full fade-in
  // would stop there.
  parts_.clear();
  std::vector<engine::Image*> images;
  std::vector<engine::Text*> texts;
  root.GetComponentsInChildren(images);
  root.GetComponentsInChildren(texts);
  for (engine::Image* i : images) {
    const auto* panel = dynamic_cast<const engine::Panel*>(i);
    parts_.push_back({engine::MakeRef(i), {}, i->color.a, panel ? panel->borderColor.a : 0.0f});
  }
  for (engine::Text* t : texts) parts_.push_back({{}, engine::MakeRef(t), t->color.a, 0});
}

void FadeGroup::Apply(float f) {
  for (Part& p : parts_) {
    if (engine::Image* i = p.image.Get()) {
      i->color.a = p.alpha * f;
      if (auto* panel = dynamic_cast<engine::Panel*>(i)) panel->borderColor.a = p.borderAlpha * f;
    }
    if (engine::Text* t = p.text.Get()) t->color.a = p.alpha * f;
  }
}

}  // namespace game
