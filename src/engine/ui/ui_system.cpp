/*
 * Routes each frame's pointer events and keys to the interface's controls. Step drops dead list
 * entries, handles the pointer events in order, then the keys, and sets the looks last so that
 * they show the frame's final state. A press remembers its control, which gets the later moves and
 * the release wherever the pointer is by then. Controls are held through references that can
 * become empty, so each use checks them again.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"

namespace engine {

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {
  selectables_.reserve(64);
  images_.reserve(64);
  // Also sets the limit on presses held at once: OnPointerDown adds none beyond this capacity.
  presses_.reserve(16);
}

void UiSystem::AddSelectable(Selectable& s) { selectables_.push_back(MakeRef(&s)); }
// The list itself is not touched, so a loop running over it stays valid. Prune erases the emptied
// references at the next Step.
void UiSystem::RemoveSelectable(Selectable&) { dirty_ = true; }
void UiSystem::AddImage(Image& i) { images_.push_back(MakeRef(&i)); }
void UiSystem::RemoveImage(Image&) { dirty_ = true; }

void UiSystem::Clear() {
  selectables_.clear();
  images_.clear();
  presses_.clear();
  selected_.Reset();
  hovered_.Reset();
}

void UiSystem::Prune() {
  if (!dirty_) return;
  dirty_ = false;
  std::erase_if(selectables_, [](const Ref<Selectable>& r) { return !r; });
  std::erase_if(images_, [](const Ref<Image>& r) { return !r; });
}

// An unusable control is only hidden from callers; selected_ keeps it, so it is the selection
// again if it becomes usable before another is chosen.
Selectable* UiSystem::selected() const {
  Selectable* s = selected_.Get();
  return s && s->Usable() ? s : nullptr;
}

void UiSystem::SetSelected(Selectable* control) {
  if (control)
    selected_ = MakeRef(control);
  else
    selected_.Reset();
}

Vec2 UiSystem::ToPixels(float x, float y) const {
  Platform& p = engine_->platform();
  return {x * static_cast<float>(p.FrameWidth()), y * static_cast<float>(p.FrameHeight())};
}

Selectable* UiSystem::ControlAtPixels(Vec2 p) const {
  // Later elements are drawn over earlier ones; a higher canvas order is over both.
  Selectable* best = nullptr;
  int bestOrder = 0;
  for (const auto& ref : selectables_) {
    Selectable* s = ref.Get();
    if (!s || !s->Usable()) continue;
    const auto* rt = s->GetComponent<RectTransform>();
    if (!rt || !rt->PixelRect().Contains(p)) continue;
    const int order = rt->SortOrder();
    // The >= lets the later of two equals win: with orders 0, 1, 1 the third control is returned.
    if (!best || order >= bestOrder) {
      best = s;
      bestOrder = order;
    }
  }
  return best;
}

bool UiSystem::ImageAtPixels(Vec2 p) const {
  for (const auto& ref : images_) {
    const Image* i = ref.Get();
    if (!i || !i->raycastTarget || !i->enabled || !i->gameObject().ActiveInHierarchy()) continue;
    const auto* rt = i->GetComponent<RectTransform>();
    if (rt && rt->PixelRect().Contains(p)) return true;
  }
  return false;
}

Selectable* UiSystem::ControlAt(Vec2 framePixel) const { return ControlAtPixels(framePixel); }

bool UiSystem::OverInterface(Vec2 frame01) const {
  const Vec2 p = ToPixels(frame01.x, frame01.y);
  return ControlAtPixels(p) || ImageAtPixels(p);
}

// The pointer leads into presses_ and must not be used after an entry is added or erased.
UiSystem::Press* UiSystem::FindPress(int pointer) {
  for (Press& p : presses_)
    if (p.pointer == pointer) return &p;
  return nullptr;
}

void UiSystem::OnPointerDown(int pointer, Vec2 p) {
  Selectable* hit = ControlAtPixels(p);
  if (!hit && !ImageAtPixels(p)) return;  // the game's
  if (pointer != kMousePointer) engine_->input().ClaimTouch(pointer);
  // A pointer that already has a press starts over in the same entry, so there is at most one
  // press for each pointer.
  if (Press* old = FindPress(pointer)) *old = Press{pointer, {}};
  else if (presses_.size() < presses_.capacity()) presses_.push_back(Press{pointer, {}});
  else return;
  if (!hit) return;
  FindPress(pointer)->control = MakeRef(hit);
  selected_ = MakeRef(hit);
  const float s = hit->GetComponent<RectTransform>()->Scale();
  // Controls work in unscaled units: at scale 2 the pixel (300,100) is passed as (150,50).
  hit->OnPointerDown(p * (1 / s));
}

void UiSystem::OnPointerMove(int pointer, Vec2 p) {
  // Only the mouse hovers; a finger's move leaves hovered_ as it is.
  if (pointer == kMousePointer) {
    Selectable* over = ControlAtPixels(p);
    if (over) hovered_ = MakeRef(over);
    else hovered_.Reset();
  }
  Press* press = FindPress(pointer);
  if (!press) return;
  Selectable* s = press->control.Get();
  if (s && s->Usable()) s->OnPointerDrag(p * (1 / s->GetComponent<RectTransform>()->Scale()));
}

void UiSystem::OnPointerUp(int pointer, Vec2 p) {
  Press* press = FindPress(pointer);
  if (!press) return;
  // Copied because the erase below moves later entries into this slot or ends its life.
  const Ref<Selectable> control = press->control;
  // The press ends before the control acts: its call may change what is shown.
  presses_.erase(presses_.begin() + (press - presses_.data()));
  Selectable* s = control.Get();
  if (!s || !s->Usable()) return;
  const auto* rt = s->GetComponent<RectTransform>();
  // The control must also be the topmost at that point. If not, it still gets the release, with
  // over false, so it can end its pressed state.
  const bool over = rt->PixelRect().Contains(p) && ControlAtPixels(p) == s;
  s->OnPointerUp(p * (1 / rt->Scale()), over);
}

Selectable* UiSystem::FirstShown() const {
  // Top-left first: the highest row, then the leftmost in it.
  Selectable* best = nullptr;
  Vec2 bestAt;
  for (const auto& ref : selectables_) {
    Selectable* s = ref.Get();
    if (!s || !s->Usable()) continue;
    const Vec2 c = s->Rect().Center();
    // Centres within one pixel in height count as one row: of (300,500) and (100,499.5) the second
    // wins, being further left.
    if (!best || c.y > bestAt.y + 1 || (std::abs(c.y - bestAt.y) <= 1 && c.x < bestAt.x)) {
      best = s;
      bestAt = c;
    }
  }
  return best;
}

Selectable* UiSystem::Neighbour(const Selectable& from, Vec2 direction) const {
  const Vec2 origin = from.Rect().Center();
  Selectable* best = nullptr;
  float bestScore = 0;
  for (const auto& ref : selectables_) {
    Selectable* s = ref.Get();
    if (!s || s == &from || !s->Usable()) continue;
    const Vec2 d = s->Rect().Center() - origin;
    const float along = d.x * direction.x + d.y * direction.y;
    // Skips controls behind or level with the origin. With none ahead the result is null and the
    // selection stays; it does not wrap round.
    if (along <= 0.5f) continue;
    const float across = std::abs(d.x * direction.y - d.y * direction.x);
    // Straight ahead wins over nearer controls far off to the side.
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = s;
      bestScore = score;
    }
  }
  return best;
}

Button* UiSystem::CancelButton() const {
  Button* found = nullptr;
  for (const auto& ref : selectables_) {
    auto* b = dynamic_cast<Button*>(ref.Get());
    // With several usable cancel buttons, the last one added wins.
    if (b && b->cancel && b->Usable()) found = b;
  }
  return found;
}

void UiSystem::Navigate() {
  Input& in = engine_->input();
  struct Arrow {
    Key key;
    Vec2 direction;
    int step;
  };
  static constexpr Arrow arrows[] = {
      {Key::Up, {0, 1}, 0}, {Key::Down, {0, -1}, 0}, {Key::Left, {-1, 0}, -1}, {Key::Right, {1, 0}, 1}};
  for (const Arrow& a : arrows) {
    if (!in.KeyDown(a.key)) continue;
    Selectable* current = selected();
    // With nothing selected, the arrow only picks a starting control and does not move on from it.
    // If no control is shown, the key is left to the game.
    if (!current) {
      if (Selectable* first = FirstShown()) {
        selected_ = MakeRef(first);
        in.ConsumeKey(a.key);
      }
      continue;
    }
    in.ConsumeKey(a.key);
    // Left and right are offered to the control first; the selection moves only if OnStep returns
    // false.
    if (a.step != 0 && current->OnStep(a.step)) continue;
    if (Selectable* next = Neighbour(*current, a.direction)) selected_ = MakeRef(next);
  }
  for (Key k : {Key::Return, Key::Space}) {
    if (!in.KeyDown(k)) continue;
    // Read again for each key, since the OnSubmit before it may have changed or hidden the
    // selection.
    if (Selectable* current = selected()) {
      in.ConsumeKey(k);
      current->OnSubmit();
    }
  }
  if (in.KeyDown(Key::Escape)) {
    if (Button* b = CancelButton()) {
      in.ConsumeKey(Key::Escape);
      b->Click();
    }
  }
}

void UiSystem::UpdateLooks() {
  Selectable* sel = selected();
  Selectable* hov = hovered_.Get();
  for (const auto& ref : selectables_) {
    Selectable* s = ref.Get();
    if (!s) continue;
    bool pressed = false;
    for (const Press& p : presses_) pressed |= p.control.Get() == s;
    using L = Selectable::Look;
    // The first match wins: a control that is pressed, hovered and selected at once looks pressed.
    s->SetLook(pressed ? L::Pressed : s == hov ? L::Hover : s == sel ? L::Selected : L::Normal);
  }
}

void UiSystem::Step() {
  Prune();
  Input& in = engine_->input();
  // A control's call may add pointer events (none do); the count is taken once.
  const auto& events = in.PointerEvents();
  const std::size_t n = events.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PointerEvent e = events[i];
    const Vec2 p = ToPixels(e.x, e.y);
    switch (e.kind) {
      case PointerEvent::Kind::Down: OnPointerDown(e.pointer, p); break;
      case PointerEvent::Kind::Move: OnPointerMove(e.pointer, p); break;
      case PointerEvent::Kind::Up: OnPointerUp(e.pointer, p); break;
    }
  }
  Navigate();
  UpdateLooks();
}

}  // namespace engine
