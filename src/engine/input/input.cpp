/*
 * Turns key, finger and mouse calls into two kinds of state: levels that last (held keys, touches,
 * mouse position) and per-frame records (keys gone down, pointer events) that EndFrame wipes.
 * Fingers and the mouse share one event queue, but only fingers enter the touch list.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::EndFrame() {
  for (bool& d : down_) d = false;
  pointerEvents_.clear();
}

void Input::PressKey(Key k) {
  if (k == Key::Unknown) return;
  // A repeated press of a held key does not count as going down again.
  if (!held_[Index(k)]) down_[Index(k)] = true;
  held_[Index(k)] = true;
}

// down_ stays set, so a key pressed and released within one frame still reads as down.
void Input::ReleaseKey(Key k) { held_[Index(k)] = false; }

int Input::TouchCount() const {
  int n = 0;
  for (const Finger& f : touches_) n += !f.claimed;
  return n;
}

const Touch& Input::GetTouch(int index) const {
  // The index counts unclaimed fingers only: with the first of two claimed, index 0 gives the
  // second.
  for (const Finger& f : touches_)
    if (!f.claimed && index-- == 0) return f.touch;
  return touches_.at(touches_.size()).touch;  // out of range: throws
}

void Input::AddEvent(PointerEvent::Kind kind, int pointer, float x, float y) {
  // A frame with more events than this is a flood; its moves are the ones to lose.
  if (pointerEvents_.size() >= 256 && kind == PointerEvent::Kind::Move) return;
  pointerEvents_.push_back(PointerEvent{kind, pointer, x, y});
}

void Input::TouchDown(int fingerId, float x, float y) {
  for (auto& f : touches_)
    if (f.touch.fingerId == fingerId) {
      // A second down for a known finger is a move; its stored position updates even if the event
      // is dropped.
      f.touch.x = x;
      f.touch.y = y;
      AddEvent(PointerEvent::Kind::Move, fingerId, x, y);
      return;
    }
  touches_.push_back(Finger{Touch{fingerId, x, y}, false});
  AddEvent(PointerEvent::Kind::Down, fingerId, x, y);
}

void Input::TouchUp(int fingerId) {
  for (auto it = touches_.begin(); it != touches_.end(); ++it)
    if (it->touch.fingerId == fingerId) {
      AddEvent(PointerEvent::Kind::Up, fingerId, it->touch.x, it->touch.y);
      touches_.erase(it);
      return;
    }
}

void Input::MouseMove(float x, float y) {
  mouseSeen_ = true;
  mouseX_ = x;
  mouseY_ = y;
  AddEvent(PointerEvent::Kind::Move, kMousePointer, x, y);
}

void Input::MouseButton(bool down, float x, float y) {
  mouseSeen_ = true;
  mouseX_ = x;
  mouseY_ = y;
  // An unchanged button state adds no event, so downs and ups alternate.
  if (down == mouseDown_) return;
  mouseDown_ = down;
  AddEvent(down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, kMousePointer, x, y);
}

bool Input::MousePosition(float& x, float& y) const {
  x = mouseX_;
  y = mouseY_;
  return mouseSeen_;
}

void Input::ClaimTouch(int fingerId) {
  for (auto& f : touches_)
    if (f.touch.fingerId == fingerId) f.claimed = true;
}

bool Input::TouchClaimed(int fingerId) const {
  for (const auto& f : touches_)
    if (f.touch.fingerId == fingerId) return f.claimed;
  return false;
}

}  // namespace engine
