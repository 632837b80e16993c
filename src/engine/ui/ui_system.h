#pragma once
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object_life.h"

namespace engine {

class Engine;
class Image;
class Selectable;
class Button;

// The interface's share of each frame's input, run by the engine after the frame's
// events and before the components' Update:
// - pointers (the mouse, each finger): a press on a shown, usable control goes to that
//   control (and selects it), and so does its drag; the control acts on release over it.
//   A press on a control or on a raycast-target image belongs to the interface: its
//   finger is claimed, so the game never sees it as a touch, also when the control is
//   hidden before the finger is lifted.
// - keys (the gamepad's d-pad and buttons arrive as these keys): the arrows move the
//   selection between shown, usable controls (left and right step a selected slider);
//   Return or Space presses the selected control; Escape clicks the shown cancel button.
//   A key the interface used is consumed: it is not also the game's in that frame.
// Each control's look (normal, hover, pressed, selected, not usable) is set here.
class UiSystem {
 public:
  explicit UiSystem(Engine& engine);
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  void Step();

  // The current selection: empty when none, or when the control was hidden or destroyed.
  Selectable* selected() const;
  void SetSelected(Selectable* control);
  void ClearSelection() { SetSelected(nullptr); }

  // The topmost shown, usable control at a point in frame pixels (+y up); null if none.
  Selectable* ControlAt(Vec2 framePixel) const;
  // The topmost shown, usable control whose rectangle holds a point of the frame, 0..1.
  bool OverInterface(Vec2 frame01) const;

  // Kept lists: elements add themselves at start and leave when destroyed.
  void AddSelectable(Selectable& s);
  void RemoveSelectable(Selectable& s);
  void AddImage(Image& i);
  void RemoveImage(Image& i);
  void Clear();

 private:
  struct Press {
    int pointer = 0;
    Ref<Selectable> control;  // empty: pressed on a raycast target only
  };
  Vec2 ToPixels(float x, float y) const;
  Selectable* ControlAtPixels(Vec2 p) const;
  bool ImageAtPixels(Vec2 p) const;
  void OnPointerDown(int pointer, Vec2 p);
  void OnPointerMove(int pointer, Vec2 p);
  void OnPointerUp(int pointer, Vec2 p);
  void Navigate();
  Selectable* Neighbour(const Selectable& from, Vec2 direction) const;
  Selectable* FirstShown() const;
  Button* CancelButton() const;
  void UpdateLooks();
  void Prune();
  Press* FindPress(int pointer);

  Engine* engine_;
  std::vector<Ref<Selectable>> selectables_;
  std::vector<Ref<Image>> images_;
  std::vector<Press> presses_;
  Ref<Selectable> selected_;
  Ref<Selectable> hovered_;
  bool dirty_ = false;  // an element left: prune the lists at the next step
};

}  // namespace engine
