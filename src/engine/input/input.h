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

// One press, move or release of a pointer, in the order they happened this frame.
// Fingers use their finger id; the mouse is kMousePointer.
struct PointerEvent {
  enum class Kind { Down, Move, Up } kind;
  int pointer = 0;
  float x = 0, y = 0;  // 0..1 over the frame, (0,0) bottom-left
};
constexpr int kMousePointer = -1;

// Keys that went down this frame, keys held, the current touches and this frame's
// pointer events, from the platform's events or from a script.
//
// The user interface takes its share first: a key it used is consumed (it no longer
// reads as down in this frame), and a finger that pressed a control is claimed (the
// game's touch reading does not see it until it is lifted).
class Input {
 public:
  Input() {
    touches_.reserve(16);
    pointerEvents_.reserve(64);
  }
  bool KeyDown(Key k) const { return down_[Index(k)]; }  // went down in this frame
  bool KeyHeld(Key k) const { return held_[Index(k)]; }
  // Touches the game sees: every finger on the screen but those the interface claimed.
  int TouchCount() const;
  const Touch& GetTouch(int index) const;

  const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }
  // Where the mouse was last seen (0..1 over the frame); false before it was seen.
  bool MousePosition(float& x, float& y) const;

  // Fed by the platform or a script, between frames. EndFrame forgets which keys
  // went down, and the pointer events, after the frame that saw them.
  void EndFrame();
  void PressKey(Key k);
  void ReleaseKey(Key k);
  void TouchDown(int fingerId, float x = 0.5f, float y = 0.5f);
  void TouchUp(int fingerId);
  void MouseMove(float x, float y);
  void MouseButton(bool down, float x, float y);

  // The interface's share.
  void ConsumeKey(Key k) { down_[Index(k)] = false; }
  void ClaimTouch(int fingerId);
  bool TouchClaimed(int fingerId) const;

 private:
  struct Finger {
    Touch touch;
    bool claimed = false;
  };
  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
  void AddEvent(PointerEvent::Kind kind, int pointer, float x, float y);
  bool down_[static_cast<std::size_t>(Key::Count)] = {};
  bool held_[static_cast<std::size_t>(Key::Count)] = {};
  std::vector<Finger> touches_;
  std::vector<PointerEvent> pointerEvents_;
  bool mouseSeen_ = false;
  bool mouseDown_ = false;
  float mouseX_ = 0, mouseY_ = 0;
};

}  // namespace engine
