#pragma once
#include <optional>
#include <string>

#include "app/script.h"

namespace app {

// The interface's steps of the script: "click", "drag", "pointerDown", "pointerMove", "pointerUp".
void AddUiScriptActions(ScriptActions& actions);

// Where the control at `path` is, as the player sees it: its rectangle over the frame in 0..1
// from the top-left (x, y, width, height); nothing when it is missing, hidden or not usable.
// For a page that drives the game by real touches (the browser test).
struct ControlBox {
  float x = 0, y = 0, width = 0, height = 0;
};
std::optional<ControlBox> ControlOnFrame(engine::Engine& engine, const std::string& path);

}  // namespace app
