#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/task.h"
#include "engine/core/object_life.h"
#include "engine/settings/reflection.h"

namespace engine {

class Engine;
class GameObject;
class Scene;
struct Time;
class Input;

// Base of every component. The engine calls, in the scene file's order:
//   Wake            when the component is created (the scene or template is being built)
//   Start           before its first frame, once the whole scene exists (find partners here)
//   EarlyUpdate     every frame before every Update, for components that TakeEarlyUpdates:
//                   outside input is taken in here (device pumps), so what it decides moves
//                   in the same frame
//   Update          every frame while its object is shown and the component enabled
//   AfterUpdate     every frame after every Update, contact and task step
//   ContactBegan    when a trigger area of its object begins to touch another one
//   ApplicationPaused(true/false) when the application goes to the background and back
//   ApplicationQuit when the application quits
//   Destroyed       when it is swept away (destroyed object or scene reload)
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Wake() {}
  virtual void Start() {}
  virtual void EarlyUpdate() {}
  virtual void Update() {}
  virtual void AfterUpdate() {}
  virtual void ContactBegan(GameObject& /*other*/) {}
  virtual void ApplicationPaused(bool /*paused*/) {}
  virtual void ApplicationQuit() {}
  virtual void Destroyed() {}

  // The settings of the component, declared once (see reflection.h).
  virtual void VisitSettings(SettingsVisitor&) {}
  // Once its scene is built: checks what its settings name as text (calls on other objects)
  // against that scene; throws InvalidOperationError for what does not fit.
  virtual void CheckWiring() {}

  GameObject& gameObject() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;
  const Time& time() const;
  const Input& input() const;

  bool enabled = true;
  bool IsDestroyed() const { return !life_->alive; }
  // True once Start ran and did not fail: the component takes its steps.
  bool Started() const { return started_ && !startFailed_; }
  // The registered type name ("JumpController"); empty for unregistered types.
  const std::string& TypeName() const { return typeName_; }

  // Runs the task's first step now and one step per frame after; it ends with this component.
  void StartTask(Task task);
  // Ends every task of this component.
  void StopAllTasks();

  template <typename T>
  T* GetComponent() const;

  // Partners. Where a partner is looked for.
  enum class Where { Object, Children, Parents, Scene };
  // A partner the component cannot work without. Called in Start: a missing one throws
  // InvalidOperationError "JumpController needs an IPlayerAnimator on its object"; the
  // frame loop logs and traces it, and the component does not run.
  template <typename T>
  Ref<T> Require(Where where = Where::Object) const;
  // A partner that may be absent: reads empty, and the caller checks.
  template <typename T>
  Ref<T> Find(Where where = Where::Object) const;
  // This component's name in messages: its registered type, or its C++ type.
  std::string DisplayName() const;

  // True for a component that takes EarlyUpdate calls.
  bool TakesEarlyUpdates() const { return earlyUpdates_; }
  // The scene's kept lists (KeptComponents) that this component belongs in.
  enum Kept : unsigned { Drawn = 1, Viewing = 2, Touching = 4, Sounding = 8, Hearing = 16 };
  unsigned KeptIn() const { return keptIn_; }

  template <typename T>
  Ref<T> RefTo(T* self) const {
    return Ref<T>(self, life_);
  }
  const std::shared_ptr<ObjectLife>& life() const { return life_; }

 protected:
  // Called in the constructor of a component that wants EarlyUpdate: the frame then walks
  // a list of those few instead of calling every component.
  void TakeEarlyUpdates() { earlyUpdates_ = true; }
  // Called in the constructor of each kind that the frame walks (drawables, cameras, ...):
  // the scene then keeps it in that kind's list without knowing the kind.
  void KeepIn(unsigned lists) { keptIn_ |= lists; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend class SceneLoader;
  GameObject* object_ = nullptr;
  std::uint64_t addOrder_ = 0;  // order of adding within the scene: the second key of scene order
  std::shared_ptr<ObjectLife> life_;
  std::string typeName_;
  bool earlyUpdates_ = false;
  unsigned keptIn_ = 0;
  bool woken_ = false;
  bool started_ = false;
  bool startFailed_ = false;
  [[noreturn]] void ThrowMissingPartner(const std::type_info& partner, Where where) const;  // Start threw: the component takes no further steps
};

// The unqualified name of a C++ type ("IPlayerAnimator"), for messages.
std::string ReadableTypeName(const std::type_info& type);

// A reference to any partner: a component, or an interface that a component implements.
template <typename T>
Ref<T> PartnerRef(T* partner) {
  if (!partner) return {};
  if constexpr (std::is_base_of_v<Component, T>) {
    return Ref<T>(partner, partner->life());
  } else {
    auto* c = dynamic_cast<Component*>(partner);
    return c ? Ref<T>(partner, c->life()) : Ref<T>();
  }
}

// A reference to a component that reads empty once the component is destroyed.
template <typename T>
Ref<T> MakeRef(T* component) {
  if (!component) return {};
  return Ref<T>(component, component->life());
}

}  // namespace engine
