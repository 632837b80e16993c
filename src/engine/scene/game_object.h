#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/core/object_life.h"

namespace engine {

class Scene;

// An object of the scene: name, shown/hidden, parent and children, transform and
// components. Created and destroyed only through its Scene.
class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Scene& scene() const { return *scene_; }

  // Shown/hidden. ActiveInHierarchy takes the parent chain into account.
  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    ++shownGeneration_;
  }

  // Hierarchy. SetParent keeps the local transform.
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  void SetParent(GameObject* parent);
  // The path from the scene root, "Parent/Child".
  std::string Path() const;
  GameObject* FindChild(std::string_view path) const;

  // Transform: position relative to the parent, rotation in degrees about z,
  // local scale. World values compose the parent chain (scale, rotate, translate).
  Vec3 localPosition{};
  float localRotation = 0;
  Vec3 localScale{1, 1, 1};
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  float Rotation() const;
  Vec2 LossyScale() const;
  Vec2 TransformPoint(Vec2 local) const;

  // Survives scene reloads.
  bool persistent = false;

  bool IsDestroyed() const { return !life_->alive; }
  const std::shared_ptr<ObjectLife>& life() const { return life_; }
  Ref<GameObject> ToRef() { return Ref<GameObject>(this, life_); }

  // Components, in the order they were added.
  template <typename T, typename... A>
  T& AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c), "");
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> c, std::string typeName) {
    return Attach(std::move(c), std::move(typeName));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The first live component of type T on this object.
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its children depth first.
  template <typename T>
  T* GetComponentInChildren(bool includeHidden = false) const {
    if (!includeHidden && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : children_)
      if (!child->IsDestroyed())
        if (auto* t = child->GetComponentInChildren<T>(includeHidden)) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeHidden = false) const {
    if (IsDestroyed() || (!includeHidden && !ActiveSelf())) return;
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* child : children_) child->GetComponentsInChildren(out, includeHidden);
  }
  // This object first, then its ancestors.
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class Scene;
  friend class SceneLoader;
  Component& Attach(std::unique_ptr<Component> c, std::string typeName);

  Scene* scene_;
  std::uint64_t sceneOrder_ = 0;  // creation order in the scene: the first key of scene order
  std::string name_;
  bool active_ = true;
  GameObject* parent_ = nullptr;
  // ActiveInHierarchy is asked for every component every frame: its answer is kept until
  // any object is shown, hidden or moved to another parent.
  static inline std::uint64_t shownGeneration_ = 1;
  mutable std::uint64_t shownAsked_ = 0;
  mutable bool shown_ = true;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<ObjectLife> life_;
};

template <typename T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

namespace detail {
template <typename T>
bool AssignRef(Ref<T>& ref, GameObject* target) {
  if (!target) {
    ref.Reset();
    return true;
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    ref = target->ToRef();
    return true;
  } else {
    T* c = target->GetComponent<T>();
    if (!c) return false;
    ref = MakeRef(c);
    return true;
  }
}
template <typename T>
GameObject* RefTarget(const Ref<T>& ref) {
  if constexpr (std::is_same_v<T, GameObject>) {
    return ref.Get();
  } else {
    return ref ? &ref->gameObject() : nullptr;
  }
}
}  // namespace detail

}  // namespace engine
