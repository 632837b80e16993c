/*
 * Looks up component factories, actions and type names that the header's templates stored. An
 * unknown key gives null or an empty string, never an error, so the caller must check the result.
 */
#include "engine/scene/registry.h"

namespace engine {

std::unique_ptr<Component> Registry::Create(const std::string& name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

const Registry::Action* Registry::FindAction(const std::string& typeAndAction) const {
  auto it = actions_.find(typeAndAction);
  return it == actions_.end() ? nullptr : &it->second;
}

std::string Registry::NameOf(const Component& c) const {
  if (!c.TypeName().empty()) return c.TypeName();
  auto it = names_.find(std::type_index(typeid(c)));
  return it == names_.end() ? std::string() : it->second;
}

}  // namespace engine
