/*
 * Gives a component its life token, its way to the scene and engine, and the wording of its error
 * messages. References and tasks are handed that token, so the destructor's single write reaches
 * holders that outlast the component. Scene and engine are found through the owning object, which
 * is set only on attaching, so a constructor must not ask for them.
 */
#include "engine/scene/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>

#include "engine/core/error.h"
#include "engine/core/task_scheduler.h"
#include "engine/engine.h"

namespace engine {

Component::Component() : life_(std::make_shared<ObjectLife>()) {}

Component::~Component() { life_->alive = false; }

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

void Component::StartTask(Task task) { engine().tasks().Start(*this, life(), std::move(task)); }
void Component::StopAllTasks() { engine().tasks().StopAll(*this); }

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Keeps what follows the last "::", so "engine::TileGrid" reads "TileGrid".
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

std::string Component::DisplayName() const { return typeName_.empty() ? ReadableTypeName(typeid(*this)) : typeName_; }

void Component::ThrowMissingPartner(const std::type_info& partner, Where where) const {
  // Indexed by the value of Where, so the order must stay Object, Children, Parents, Scene.
  static constexpr const char* places[] = {"on its object", "on its object or its children",
                                           "on its object or its parents", "in the scene"};
  const std::string name = ReadableTypeName(partner);
  const bool vowel = !name.empty() && std::string_view("AEIOU").find(name[0]) != std::string_view::npos;
  throw InvalidOperationError(DisplayName() + (vowel ? " needs an " : " needs a ") + name + " " +
                              places[static_cast<int>(where)]);
}

GameObject* OwnerOf(Component* c) { return c ? &c->gameObject() : nullptr; }

}  // namespace engine
