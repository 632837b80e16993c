#pragma once
#include "app/script.h"

namespace app {

// The interface's steps of the script: "click", "drag", "pointerDown", "pointerMove", "pointerUp".
void AddUiScriptActions(ScriptActions& actions);

}  // namespace app
