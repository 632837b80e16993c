/*
 * Runs the interface's buttons and sliders: their usable state, look, bound calls and quads. A
 * control registers with the interface system when it starts and leaves it when destroyed. SetLook
 * stores the look and tints the target image; the outline and the slider's handle read the stored
 * look later, when quads are collected. Written calls are bound once, before their first run. A
 * click or a slider change is traced, then runs the bound calls, then tells the subscribers.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace engine {

// ---------------------------------------------------------------- Selectable

void Selectable::Start() {
  // Checked before registering, so a control without a rectangle never reaches the interface
  // system.
  if (!GetComponent<RectTransform>())
    throw InvalidOperationError(DisplayName() + " on \"" + gameObject().Path() + "\" needs a RectTransform");
  if (!targetGraphic) targetGraphic = MakeRef(GetComponent<Image>());
  engine().ui().AddSelectable(*this);
}

void Selectable::Destroyed() { engine().ui().RemoveSelectable(*this); }

bool Selectable::Usable() const {
  return interactable && enabled && Started() && !IsDestroyed() && gameObject().ActiveInHierarchy();
}

UiRect Selectable::Rect() const {
  const auto* rt = GetComponent<RectTransform>();
  return rt ? rt->Rect() : UiRect{};
}

void Selectable::SetLook(Look look) {
  // A control that cannot be used gets Disabled whatever was asked for, and so loses its outline
  // too.
  look_ = Usable() ? look : Look::Disabled;
  switch (look_) {
    case Look::Normal: lookTint_ = looks.normal; break;
    case Look::Hover: lookTint_ = looks.hover; break;
    case Look::Pressed: lookTint_ = looks.pressed; break;
    case Look::Selected: lookTint_ = looks.selected; break;
    case Look::Disabled: lookTint_ = looks.disabled; break;
  }
  // Without a target image the look is still stored, which is enough for the outline and the
  // slider's handle.
  if (Image* target = targetGraphic.Get()) target->stateTint = lookTint_;
}

void Selectable::CollectOutline(std::vector<DrawQuad>& out) const {
  if (look_ != Look::Selected || looks.outlineWidth <= 0 || looks.outline.a <= 0) return;
  const auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const UiRect r = rt->PixelRect();
  const float w = looks.outlineWidth * rt->Scale();
  // Four bars just outside the control, over its label.
  const Vec2 c = r.Center();
  // The upper and lower bars are longer by 2 * w to fill the corners: around a 100×40 control with
  // w = 5 they are 110×5, and the side bars 5×40.
  const struct {
    Vec2 center, size;
  } bars[] = {{{c.x, r.min.y + r.size.y + w / 2}, {r.size.x + 2 * w, w}},
              {{c.x, r.min.y - w / 2}, {r.size.x + 2 * w, w}},
              {{r.min.x - w / 2, c.y}, {w, r.size.y}},
              {{r.min.x + r.size.x + w / 2, c.y}, {w, r.size.y}}};
  for (const auto& b : bars) {
    DrawQuad q;
    q.screen = true;
    q.center = b.center;
    q.size = b.size;
    q.color = looks.outline;
    q.order = rt->SortOrder() + 40;
    out.push_back(std::move(q));
  }
}

void Selectable::BindCalls(const std::vector<std::string>& calls, std::vector<BoundCall>& out, bool& bound) {
  if (bound) return;
  // Drops what a failed attempt left behind: `bound` is set only once each call has been bound, so
  // after a throw the next need starts over.
  out.clear();
  out.reserve(calls.size());
  for (const std::string& c : calls) {
    try {
      out.push_back(BoundCall::Bind(scene(), engine().registry(), c));
    } catch (const InvalidOperationError& e) {
      throw InvalidOperationError("\"" + gameObject().Path() + "\": " + e.what());
    }
  }
  bound = true;
}

void Selectable::CheckCalls(const std::vector<std::string>& calls) {
  for (const std::string& c : calls) BoundCall::Bind(scene(), engine().registry(), c);
}

void Selectable::RunCalls(const std::vector<BoundCall>& calls) {
  for (const BoundCall& c : calls) c.Invoke();
}

// ---------------------------------------------------------------- Button

void Button::Start() {
  Selectable::Start();
  BindCalls(onClick, calls_, bound_);
}

void Button::Click() {
  // Does nothing once bound. It comes first so that a call that does not fit throws before
  // anything is traced or run.
  BindCalls(onClick, calls_, bound_);
  engine().Trace("click", {{"control", gameObject().Path()}});
  RunCalls(calls_);
  clicked_.Invoke();
}

// ---------------------------------------------------------------- Slider

void Slider::Start() {
  Selectable::Start();
  BindCalls(onValueChanged, calls_, bound_);
  // Brings the value from the settings into range without raising a change.
  value = Fit(value);
}

float Slider::Fit(float v) const {
  // The ends may be given in reverse, and std::clamp requires the lower one first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through the clamp unchanged. Infinities are caught here as well, so even a
  // positive one becomes the lower end.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::Raise() {
  BindCalls(onValueChanged, calls_, bound_);
  engine().Trace("slider", {{"control", gameObject().Path()}, {"value", value}});
  RunCalls(calls_);
  changed_.Invoke(value);
}

void Slider::SetValue(float v) {
  value = Fit(v);
  Raise();
}

void Slider::SetFromPointer(Vec2 p) {
  const float v = Fit(ValueAt(p));
  // Compared after fitting, so dragging within one step of a whole-number slider raises nothing.
  // SetValue, in contrast, raises each time.
  if (v == value) return;
  value = v;
  Raise();
}

// The range's arithmetic is done in double: between ends as far apart as -FLT_MAX and
// FLT_MAX, the width of the range and a step taken near an end overflow a float.
bool Slider::OnStep(int direction) {
  double step = keyStep > 0 ? keyStep : (wholeNumbers ? 1 : (double(maxValue) - minValue) / 20);
  // A whole-number step is at least 1: a keyStep of 0.4 would round to 0 and leave the value where
  // it is.
  if (wholeNumbers) step = std::max(1.0, std::round(step));
  const double lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  const float v = Fit(static_cast<float>(std::clamp(double(value) + direction * step, lo, hi)));
  if (v != value) {
    value = v;
    Raise();
  }
  // The key counts as used even at an end of the range, where the value does not change.
  return true;
}

float Slider::ValueAt(Vec2 p) const {
  const UiRect r = Rect();
  // The handle's centre travels half a handle inside each edge. With a width of 222 and a handle
  // of 22, usable is 200, and a pointer 61 from the left gives (61 - 11) / 200 = 0.25. The minimum
  // of 1 avoids dividing by zero when the control is no wider than its handle.
  const float usable = std::max(1.0f, r.size.x - handleWidth);
  const double t = Clamp01((p.x - r.min.x - handleWidth / 2) / usable);
  return static_cast<float>(minValue + t * (double(maxValue) - minValue));
}

Vec2 Slider::PointOf(float v) const {
  const UiRect r = Rect();
  const double range = double(maxValue) - minValue;
  // The reverse of ValueAt; when both ends are equal, the handle rests at the left.
  const float t = range != 0 ? Clamp01(static_cast<float>((double(v) - minValue) / range)) : 0;
  return {r.min.x + handleWidth / 2 + t * std::max(1.0f, r.size.x - handleWidth), r.Center().y};
}

void Slider::CollectQuads(std::vector<DrawQuad>& out) const {
  const auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const float s = rt->Scale();
  const UiRect r = rt->Rect();
  const int base = rt->SortOrder() + order;
  const Color tint = LookTint();
  // Takes canvas units and scales them to frame pixels; `o` stacks track, fill and handle in that
  // order.
  auto put = [&](Vec2 center, Vec2 size, Color c, int o, DrawQuad::Shape shape) {
    DrawQuad q;
    q.screen = true;
    q.shape = shape;
    q.center = center * s;
    q.size = size * s;
    q.color = c;
    q.order = base + o;
    out.push_back(std::move(q));
  };
  const float trackH = std::max(4.0f, r.size.y * 0.3f);
  const Vec2 handle = PointOf(value);
  put(r.Center(), {r.size.x, trackH}, trackColor, 0, DrawQuad::Shape::Rect);
  // The fill ends at the handle's centre, where the handle covers its edge.
  const float fillW = handle.x - r.min.x;
  if (fillW > 0) put({r.min.x + fillW / 2, r.Center().y}, {fillW, trackH}, fillColor, 1, DrawQuad::Shape::Rect);
  // Only the handle takes the look's tint; track and fill keep their colours.
  const Color h{handleColor.r * tint.r, handleColor.g * tint.g, handleColor.b * tint.b, handleColor.a * tint.a};
  put(handle, {handleWidth, r.size.y}, h, 2, DrawQuad::Shape::Rect);
  // This override replaces the one in Selectable, so it has to add the outline itself.
  CollectOutline(out);
}

}  // namespace engine
