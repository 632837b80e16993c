#pragma once
#include <string_view>
#include <vector>

namespace engine {

enum class Key {
  Unknown,
  Space, Tab, Return, Escape, Backspace, Up, Down, Left, Right,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// SDL's key names ("Space", "Tab", "A", "Up", "F1"); Key::Unknown for others.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

struct Touch {
  int fingerId = 0;
  float x = 0, y = 0;  // screen position, 0..1
};

// Keys that went down this frame, keys held, and the current touches, from the
// platform's events or from a script.
class Input {
 public:
  Input() { touches_.reserve(16); }
  bool KeyDown(Key k) const { return down_[Index(k)]; }  // went down in this frame
  bool KeyHeld(Key k) const { return held_[Index(k)]; }
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }

  // Fed by the platform or a script, between frames. EndFrame forgets which keys
  // went down, after the frame that saw them.
  void EndFrame();
  void PressKey(Key k);
  void ReleaseKey(Key k);
  void TouchDown(int fingerId, float x = 0.5f, float y = 0.5f);
  void TouchUp(int fingerId);

 private:
  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
  bool down_[static_cast<std::size_t>(Key::Count)] = {};
  bool held_[static_cast<std::size_t>(Key::Count)] = {};
  std::vector<Touch> touches_;
};

}  // namespace engine
