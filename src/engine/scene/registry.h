#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

// Component types by name, for scene files, the command line and UI actions
// (buttons and sliders call component operations by name).
class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  using Action = std::function<void(Component&, const std::vector<std::string>& args)>;

  template <typename T>
  void Register(const std::string& name) {
    factories_[name] = [] { return std::make_unique<T>(); };
    names_[std::type_index(typeid(T))] = name;
  }
  // An operation that a UI control may call by "Type.Operation".
  template <typename T>
  void RegisterAction(const std::string& typeName, const std::string& action, std::function<void(T&, const std::vector<std::string>&)> fn) {
    actions_[typeName + "." + action] = [fn = std::move(fn)](Component& c, const std::vector<std::string>& a) {
      fn(static_cast<T&>(c), a);
    };
  }

  std::unique_ptr<Component> Create(const std::string& name) const;
  bool Has(const std::string& name) const { return factories_.count(name) != 0; }
  const Action* FindAction(const std::string& typeAndAction) const;
  std::string NameOf(const Component& c) const;

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::type_index, std::string> names_;
  std::map<std::string, Action> actions_;
};

}  // namespace engine
