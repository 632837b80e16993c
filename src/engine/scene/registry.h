#pragma once
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

// One argument of an operation called by name: the types an operation may take.
using ActionArg = std::variant<bool, int, float, std::string>;

// What an operation takes, for checking a call before it runs.
struct ActionParam {
  enum class Kind { Bool, Int, Float, String, Enum } kind;
  std::span<const char* const> enumNames;  // Enum: value i is named enumNames[i] (may be empty)
};

// Component types by name, for scene files, the command line and UI actions
// (buttons and sliders call component operations by name, with typed arguments).
class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // Arguments arrive already converted to the declared parameters (an enum as its Int).
  using Invoke = std::function<void(Component&, std::span<const ActionArg>)>;
  struct Action {
    std::vector<ActionParam> params;
    Invoke invoke;
    void operator()(Component& c, std::span<const ActionArg> args) const { invoke(c, args); }
  };

  template <typename T>
  void Register(const std::string& name) {
    factories_[name] = [] { return std::make_unique<T>(); };
    names_[std::type_index(typeid(T))] = name;
  }

  // An operation that a UI control or a script may call by "Type.Operation": a member
  // function whose parameters are bool, int, float, std::string or enums.
  template <typename T, typename... P>
  void RegisterAction(const std::string& typeName, const std::string& action, void (T::*fn)(P...)) {
    Action a;
    a.params = {ParamOf<std::decay_t<P>>()...};
    a.invoke = [fn](Component& c, std::span<const ActionArg> args) {
      CallWith<T, P...>(static_cast<T&>(c), fn, args, std::index_sequence_for<P...>{});
    };
    actions_[typeName + "." + action] = std::move(a);
  }
  // An operation without arguments, as a function of the component.
  template <typename T>
  void RegisterAction(const std::string& typeName, const std::string& action,
                      std::function<void(T&, const std::vector<std::string>&)> fn) {
    Action a;
    a.invoke = [fn = std::move(fn)](Component& c, std::span<const ActionArg>) { fn(static_cast<T&>(c), {}); };
    actions_[typeName + "." + action] = std::move(a);
  }

  std::unique_ptr<Component> Create(const std::string& name) const;
  bool Has(const std::string& name) const { return factories_.count(name) != 0; }
  const Action* FindAction(const std::string& typeAndAction) const;
  std::string NameOf(const Component& c) const;

 private:
  template <typename A>
  static ActionParam ParamOf() {
    if constexpr (std::is_same_v<A, bool>) return {ActionParam::Kind::Bool, {}};
    else if constexpr (std::is_same_v<A, int>) return {ActionParam::Kind::Int, {}};
    else if constexpr (std::is_same_v<A, float>) return {ActionParam::Kind::Float, {}};
    else if constexpr (std::is_same_v<A, std::string>) return {ActionParam::Kind::String, {}};
    else if constexpr (NamedEnum<A>) return {ActionParam::Kind::Enum, EnumNames(A{})};
    else if constexpr (std::is_enum_v<A>) return {ActionParam::Kind::Enum, {}};
    else static_assert(sizeof(A) == 0, "an operation called by name takes bool, int, float, string or enums");
  }
  template <typename A>
  static std::decay_t<A> ArgAs(const ActionArg& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_enum_v<D>) return static_cast<D>(std::get<int>(arg));
    else return std::get<D>(arg);
  }
  template <typename T, typename... P, std::size_t... I>
  static void CallWith(T& c, void (T::*fn)(P...), [[maybe_unused]] std::span<const ActionArg> args,
                       std::index_sequence<I...>) {
    (c.*fn)(ArgAs<P>(args[I])...);
  }

  std::map<std::string, Factory> factories_;
  std::map<std::type_index, std::string> names_;
  std::map<std::string, Action> actions_;
};

}  // namespace engine
