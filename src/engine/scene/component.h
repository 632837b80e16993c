#pragma once
#include <memory>
#include <string>

#include "engine/core/task.h"
#include "engine/scene/object_life.h"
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
  virtual void Update() {}
  virtual void AfterUpdate() {}
  virtual void ContactBegan(GameObject& /*other*/) {}
  virtual void ApplicationPaused(bool /*paused*/) {}
  virtual void ApplicationQuit() {}
  virtual void Destroyed() {}

  // The settings of the component, declared once (see reflection.h).
  virtual void VisitSettings(SettingsVisitor&) {}

  GameObject& gameObject() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;
  const Time& time() const;
  const Input& input() const;

  bool enabled = true;
  bool IsDestroyed() const { return !life_->alive; }
  bool Started() const { return started_; }
  // The registered type name ("JumpController"); empty for unregistered types.
  const std::string& TypeName() const { return typeName_; }

  // Runs the task's first step now and one step per frame after; it ends with this component.
  void StartTask(Task task);
  // Ends every task of this component.
  void StopAllTasks();

  template <typename T>
  T* GetComponent() const;

  template <typename T>
  Ref<T> RefTo(T* self) const {
    return Ref<T>(self, life_);
  }
  const std::shared_ptr<ObjectLife>& life() const { return life_; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend class SceneLoader;
  GameObject* object_ = nullptr;
  std::shared_ptr<ObjectLife> life_;
  std::string typeName_;
  bool woken_ = false;
  bool started_ = false;
};

// A reference to a component that reads empty once the component is destroyed.
template <typename T>
Ref<T> MakeRef(T* component) {
  if (!component) return {};
  return Ref<T>(component, component->life());
}

}  // namespace engine
