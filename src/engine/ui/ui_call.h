#pragma once
// Operations of components called by name, with typed arguments: what a button's click,
// a slider's change and a script's `call` step run.
//
//   "Menu/MainMenu.SetSoundEnabled(false)"   object path / registered type . operation (arguments)
//   "Menu/Menu.SwitchMenu(2)"                an enum by number, or by name: SwitchMenu(QuorvelMenu)
//   "Menu/Menu.HideMenu"                     no arguments: the brackets may be left out
//
// Arguments are true/false, numbers, "quoted text", or a bare name (an enum value's name,
// or text).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_life.h"
#include "engine/scene/registry.h"

namespace engine {

class Component;
class Scene;

struct CallText {
  std::string object;     // path or name of the scene object
  std::string type;       // registered component type
  std::string operation;
  std::vector<std::string> args;  // as written, quotes kept
  std::string text;       // the whole call, for messages
};

// Throws InvalidOperationError naming the call when the text is not of the form above.
CallText ParseCallText(std::string_view text);

// Converts written arguments to the operation's parameters; throws InvalidOperationError
// naming the call and the argument when a count or a type does not fit.
std::vector<ActionArg> ConvertCallArgs(const Registry::Action& action, const CallText& call);

// A call resolved against a scene: the component, the operation and its arguments.
class BoundCall {
 public:
  // Throws InvalidOperationError when the object, its component, the operation or an
  // argument cannot be found or does not fit.
  static BoundCall Bind(Scene& scene, const Registry& registry, std::string_view text);
  // Runs the operation through the frame loop's error guard; false when its component
  // is gone or the operation threw (the error is logged and traced).
  bool Invoke() const;
  const std::string& text() const { return text_; }

 private:
  Ref<Component> target_;
  const Registry::Action* action_ = nullptr;
  std::vector<ActionArg> args_;
  std::string text_;
};

}  // namespace engine
