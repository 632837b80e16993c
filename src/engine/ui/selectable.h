#pragma once
#include <string>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/render/drawable.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_call.h"

namespace engine {

// The looks of a control, multiplied into its target image.
struct ControlLooks {
  Color normal{1, 1, 1, 1};
  Color hover{0.9f, 0.95f, 1, 1};
  Color pressed{0.7f, 0.75f, 0.8f, 1};
  Color selected{0.85f, 0.92f, 1, 1};
  Color disabled{0.6f, 0.6f, 0.6f, 0.5f};
  // The frame drawn around the selected control (the keys' focus), in canvas units; a
  // warm yellow that stands out from the pages' dark blue and the buttons' colours.
  Color outline{1.0f, 0.82f, 0.4f, 1};
  float outlineWidth = 5;

  void VisitSettings(SettingsVisitor& v) {
    v("normal", normal);
    v("hover", hover);
    v("pressed", pressed);
    v("selected", selected);
    v("disabled", disabled);
    v("outline", outline);
    v("outlineWidth", outlineWidth);
  }
};

// A control of the interface: it can be pointed at, pressed and selected while it is
// shown and `interactable` (its usable state). Needs a RectTransform on its object; its
// look goes to `targetGraphic`, by default the Image on its object.
class Selectable : public Drawable {
 public:
  enum class Look { Normal, Hover, Pressed, Selected, Disabled };

  bool interactable = true;
  ControlLooks looks;
  Ref<Image> targetGraphic;

  void VisitSettings(SettingsVisitor& v) override {
    v("interactable", interactable);
    v("looks", looks);
    v("targetGraphic", targetGraphic);
  }
  void Start() override;
  void Destroyed() override;
  // A selected control's outline; the control itself is drawn by its images.
  void CollectQuads(std::vector<DrawQuad>& out) const override { CollectOutline(out); }

  // Shown, enabled, started and interactable: it takes presses and the selection.
  bool Usable() const;
  UiRect Rect() const;
  // The look of this frame, applied to the target graphic.
  void SetLook(Look look);
  Look look() const { return look_; }
  // The colour of the current look (what the target graphic is multiplied by).
  Color LookTint() const { return lookTint_; }

  // Called by the interface with the pointer's or the keys' input.
  virtual void OnPointerDown(Vec2) {}
  virtual void OnPointerDrag(Vec2) {}
  virtual void OnPointerUp(Vec2, bool /*over*/) {}
  virtual void OnSubmit() {}
  // A left or right key while selected; true when the control used it.
  virtual bool OnStep(int /*direction*/) { return false; }

 protected:
  // Binds the written calls once: at start, or at the first need when the control is
  // used before it started (its page still hidden). A call that does not fit throws, naming it.
  void BindCalls(const std::vector<std::string>& calls, std::vector<BoundCall>& out, bool& bound);
  void RunCalls(const std::vector<BoundCall>& calls);
  void CollectOutline(std::vector<DrawQuad>& out) const;
  // Binds each call once and lets it go: what BindCalls would throw, thrown now.
  void CheckCalls(const std::vector<std::string>& calls);

 private:
  Look look_ = Look::Normal;
  Color lookTint_{1, 1, 1, 1};
};

// A control that runs its click calls when it is pressed and released over it, or
// submitted with a key. `cancel` buttons are also clicked by Escape (the gamepad's B).
class Button : public Selectable {
 public:
  std::vector<std::string> onClick;  // calls, e.g. "Menu/MainMenu.SetSoundEnabled(false)"
  bool cancel = false;

  void VisitSettings(SettingsVisitor& v) override {
    Selectable::VisitSettings(v);
    v("onClick", onClick);
    v("cancel", cancel);
  }
  void CheckWiring() override { CheckCalls(onClick); }
  void Start() override;

  // Runs the click now (traced), as a release over the button does.
  void Click();
  [[nodiscard]] CallbackList<>::Subscription SubscribeClick(const Component& owner, std::function<void()> fn) {
    return clicked_.Subscribe(owner.life(), std::move(fn));
  }

  void OnPointerUp(Vec2, bool over) override {
    if (over) Click();
  }
  void OnSubmit() override { Click(); }

 private:
  std::vector<BoundCall> calls_;
  bool bound_ = false;
  CallbackList<> clicked_;
};

// A value between `minValue` and `maxValue`, set by dragging its handle, a press on the
// track, or the left and right keys while selected. Setting the value from code raises
// the change event too (also when the value stays), as the calibration page expects;
// SetValueWithoutNotify shows a value the code already holds and raises nothing.
class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  float keyStep = 0;  // per key press; 0: a twentieth of the range (1 for whole numbers)
  std::vector<std::string> onValueChanged;
  Color trackColor{0.25f, 0.27f, 0.33f, 1};
  Color fillColor{0.35f, 0.65f, 0.95f, 1};
  Color handleColor{1, 1, 1, 1};
  float handleWidth = 22;  // canvas units
  int order = 1;

  void VisitSettings(SettingsVisitor& v) override {
    Selectable::VisitSettings(v);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("value", value);
    v("wholeNumbers", wholeNumbers);
    v("keyStep", keyStep);
    v("onValueChanged", onValueChanged);
    v("trackColor", trackColor);
    v("fillColor", fillColor);
    v("handleColor", handleColor);
    v("handleWidth", handleWidth);
    v("order", order);
  }
  void CheckWiring() override { CheckCalls(onValueChanged); }
  void Start() override;
  void CollectQuads(std::vector<DrawQuad>& out) const override;

  void SetValue(float v);
  void SetValueWithoutNotify(float v) { value = Fit(v); }
  float Value() const { return value; }
  // The value a pointer at `p` (canvas units) stands for.
  float ValueAt(Vec2 p) const;
  // Where the handle of `v` sits, in canvas units.
  Vec2 PointOf(float v) const;
  [[nodiscard]] CallbackList<float>::Subscription SubscribeValueChanged(const Component& owner,
                                                                        std::function<void(float)> fn) {
    return changed_.Subscribe(owner.life(), std::move(fn));
  }

  void OnPointerDown(Vec2 p) override { SetFromPointer(p); }
  void OnPointerDrag(Vec2 p) override { SetFromPointer(p); }
  bool OnStep(int direction) override;

 private:
  float Fit(float v) const;
  void SetFromPointer(Vec2 p);
  void Raise();
  std::vector<BoundCall> calls_;
  bool bound_ = false;
  CallbackList<float> changed_;
};

}  // namespace engine
