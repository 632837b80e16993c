#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::EndFrame() {
  for (bool& d : down_) d = false;
}

void Input::PressKey(Key k) {
  if (k == Key::Unknown) return;
  if (!held_[Index(k)]) down_[Index(k)] = true;
  held_[Index(k)] = true;
}

void Input::ReleaseKey(Key k) { held_[Index(k)] = false; }

void Input::TouchDown(int fingerId, float x, float y) {
  for (auto& t : touches_)
    if (t.fingerId == fingerId) {
      t.x = x;
      t.y = y;
      return;
    }
  touches_.push_back(Touch{fingerId, x, y});
}

void Input::TouchUp(int fingerId) {
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [&](const Touch& t) { return t.fingerId == fingerId; }),
                 touches_.end());
}

}  // namespace engine
