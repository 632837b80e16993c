// The interface's steps of the headless runner's script. They act through the real
// pointer path: the pointer events go into the input and the interface finds the
// control under them, as it does for a player.
//
//   {"frame": 30, "click": "Menu/Main/Box/StartButton"}   press and release at the control's centre (the mouse)
//   {"frame": 30, "tap": "Menu/Main/Box/StartButton"}     the same with a finger (finger 9)
//   {"frame": 40, "drag": {"slider": "Menu/Main/Box/MusicSlider", "value": 0.8}}
//                                                          press on the handle, move to the value, release
//   {"frame": 50, "pointerDown": [640, 360]}               the mouse at frame pixels from the top-left
//   {"frame": 51, "pointerDown": [640, 360, 0]}            finger 0 there (a touch)
//   {"frame": 52, "pointerMove": [700, 360, 0]}, {"frame": 53, "pointerUp": [700, 360, 0]}
#include "app/ui_script.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/ui/selectable.h"

namespace app {
namespace {

using nlohmann::json;

// The control at `path`, shown and interactable; throws a clear error otherwise.
engine::Selectable& ControlAt(engine::Engine& engine, const std::string& path, const char* what) {
  engine::GameObject* o = engine.scene().Find(path);
  if (!o) throw engine::InvalidOperationError(std::string(what) + ": no scene object \"" + path + "\"");
  auto* control = o->GetComponent<engine::Selectable>();
  if (!control) throw engine::InvalidOperationError(std::string(what) + ": \"" + path + "\" is not a control");
  if (!o->ActiveInHierarchy())
    throw engine::InvalidOperationError(std::string(what) + ": \"" + path + "\" is hidden");
  if (!control->interactable || !control->enabled)
    throw engine::InvalidOperationError(std::string(what) + ": \"" + path + "\" is not usable");
  return *control;
}

// Canvas units of a control as 0..1 over the frame.
engine::Vec2 OnFrame(engine::Engine& engine, const engine::Selectable& control, engine::Vec2 canvasPoint) {
  const auto* rt = control.GetComponent<engine::RectTransform>();
  const float s = rt ? rt->Scale() : 1;
  engine::Platform& p = engine.platform();
  return {canvasPoint.x * s / static_cast<float>(p.FrameWidth()), canvasPoint.y * s / static_cast<float>(p.FrameHeight())};
}

struct PointerStep {
  float x = 0, y = 0;  // frame pixels from the top-left
  int finger = engine::kMousePointer;
};

PointerStep PointerOf(const json& v, const char* what) {
  const bool ok = v.is_array() && (v.size() == 2 || v.size() == 3) && v[0].is_number() && v[1].is_number() &&
                  (v.size() == 2 || (v[2].is_number_integer() && v[2].get<long long>() >= 0 && v[2].get<long long>() < 1000));
  if (!ok)
    throw engine::InvalidOperationError(std::string(what) +
                                        ": expected [x, y] (the mouse) or [x, y, finger] in frame pixels, found " + v.dump());
  PointerStep s;
  s.x = v[0].get<float>();
  s.y = v[1].get<float>();
  if (v.size() == 3) s.finger = v[2].get<int>();
  return s;
}

void Pointer(engine::Engine& engine, const PointerStep& s, engine::PointerEvent::Kind kind) {
  engine::Platform& p = engine.platform();
  const float x = engine::Clamp01(s.x / static_cast<float>(p.FrameWidth()));
  const float y = engine::Clamp01(1 - s.y / static_cast<float>(p.FrameHeight()));
  engine::Input& in = engine.input();
  using K = engine::PointerEvent::Kind;
  if (s.finger == engine::kMousePointer) {
    if (kind == K::Move)
      in.MouseMove(x, y);
    else
      in.MouseButton(kind == K::Down, x, y);
  } else if (kind == K::Up) {
    in.TouchUp(s.finger);
  } else {
    in.TouchDown(s.finger, x, y);
  }
}

}  // namespace

std::optional<ControlBox> ControlOnFrame(engine::Engine& engine, const std::string& path) {
  engine::Selectable* control = nullptr;
  try {
    control = &ControlAt(engine, path, "control");
  } catch (const engine::InvalidOperationError&) {
    return std::nullopt;
  }
  const engine::UiRect r = control->Rect();  // canvas units, +y up
  const engine::Vec2 a = OnFrame(engine, *control, r.min);
  const engine::Vec2 b = OnFrame(engine, *control, {r.min.x + r.size.x, r.min.y + r.size.y});
  return ControlBox{a.x, 1 - b.y, b.x - a.x, b.y - a.y};
}

void AddUiScriptActions(ScriptActions& actions) {
  actions.Add("click", [](engine::Engine& engine, const json& value, bool checkOnly) {
    if (!value.is_string() || value.get<std::string>().empty())
      throw engine::InvalidOperationError("click: expected the path of a control, such as \"Menu/Main/Box/StartButton\"");
    if (checkOnly) return;
    engine::Selectable& control = ControlAt(engine, value.get<std::string>(), "click");
    const engine::Vec2 at = OnFrame(engine, control, control.Rect().Center());
    engine.input().MouseButton(true, at.x, at.y);
    engine.input().MouseButton(false, at.x, at.y);
  });

  actions.Add("tap", [](engine::Engine& engine, const json& value, bool checkOnly) {
    if (!value.is_string() || value.get<std::string>().empty())
      throw engine::InvalidOperationError("tap: expected the path of a control, such as \"Menu/Main/Box/StartButton\"");
    if (checkOnly) return;
    engine::Selectable& control = ControlAt(engine, value.get<std::string>(), "tap");
    const engine::Vec2 at = OnFrame(engine, control, control.Rect().Center());
    constexpr int kFinger = 9;
    engine.input().TouchDown(kFinger, at.x, at.y);
    engine.input().TouchUp(kFinger);
  });

  actions.Add("drag", [](engine::Engine& engine, const json& value, bool checkOnly) {
    if (!value.is_object() || !value.contains("slider") || !value["slider"].is_string() || !value.contains("value") ||
        !value["value"].is_number() || value.size() != 2)
      throw engine::InvalidOperationError("drag: expected {\"slider\": PATH, \"value\": NUMBER}, found " + value.dump());
    if (checkOnly) return;
    const std::string path = value["slider"].get<std::string>();
    auto* slider = dynamic_cast<engine::Slider*>(&ControlAt(engine, path, "drag"));
    if (!slider) throw engine::InvalidOperationError("drag: \"" + path + "\" is not a slider");
    const engine::Vec2 from = OnFrame(engine, *slider, slider->PointOf(slider->Value()));
    const engine::Vec2 to = OnFrame(engine, *slider, slider->PointOf(value["value"].get<float>()));
    engine::Input& in = engine.input();
    in.MouseButton(true, from.x, from.y);
    in.MouseMove(to.x, to.y);
    in.MouseButton(false, to.x, to.y);
  });

  using K = engine::PointerEvent::Kind;
  const struct {
    const char* name;
    K kind;
  } pointers[] = {{"pointerDown", K::Down}, {"pointerMove", K::Move}, {"pointerUp", K::Up}};
  for (const auto& p : pointers) {
    actions.Add(p.name, [name = p.name, kind = p.kind](engine::Engine& engine, const json& value, bool checkOnly) {
      const PointerStep s = PointerOf(value, name);
      if (!checkOnly) Pointer(engine, s, kind);
    });
  }
}

}  // namespace app
