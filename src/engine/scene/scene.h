#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class AudioListener;
class AudioSource;
class Camera;
class Drawable;
class Engine;
class Template;
class TriggerArea;

// The kept components of one kind, read as that kind. The kind only needs to be known
// where the list is read, so the scene keeps lists for kinds of the folders above it.
template <typename T>
class KeptList {
 public:
  class iterator {
   public:
    explicit iterator(std::vector<Component*>::const_iterator at) : at_(at) {}
    T* operator*() const { return static_cast<T*>(*at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    std::vector<Component*>::const_iterator at_;
  };
  iterator begin() const { return iterator(items.begin()); }
  iterator end() const { return iterator(items.end()); }
  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }

  std::vector<Component*> items;
};

// Components the frame walks every frame, each kind in scene order (objects in creation
// order, then their components in the order they were added). Kept up to date as
// components are added and swept, so no frame looks at every component to find them.
// Destroyed ones stay until the sweep: walkers skip them as they skip destroyed objects.
struct KeptComponents {
  KeptList<Drawable> drawables;
  KeptList<Camera> cameras;
  KeptList<TriggerArea> triggerAreas;
  KeptList<AudioSource> audioSources;
  KeptList<AudioListener> audioListeners;
  std::vector<Component*> earlyUpdaters;  // those that take EarlyUpdate
  std::vector<Component*> unstarted;      // not started yet (hidden, switched off, or new)
};

// The objects of the running scene, in creation order (for a scene file: the file's
// order, parents before children). Destroyed objects are marked at once, skipped by
// every lookup and call, and swept at the end of the frame.
class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  // The scene's name and the file it was loaded from.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Marks the object, its children and their components destroyed; swept at frame end.
  void Destroy(GameObject& object);
  void Destroy(Component& component);

  // Copies a template into the scene at a world position and rotation, under a parent.
  GameObject& Instantiate(const Template& tmpl, Vec3 position, float rotation = 0,
                          GameObject* parent = nullptr);

  // The first live component of type T on a shown object, in scene order.
  template <typename T>
  T* FindObjectOfType(bool includeHidden = false) const {
    for (auto& o : objects_) {
      if (o->IsDestroyed() || (!includeHidden && !o->ActiveInHierarchy())) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeHidden = false) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
      if (o->IsDestroyed() || (!includeHidden && !o->ActiveInHierarchy())) continue;
      for (auto& c : o->components())
        if (!c->IsDestroyed())
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // By path from the root ("Menu/GameOver") or, without a slash, the first object of that name.
  GameObject* Find(std::string_view pathOrName) const;

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  const KeptComponents& kept() const { return kept_; }

  // While building (a scene file or template), Wake is held back until the whole
  // copy exists; otherwise a component added at run time wakes at once.
  void BeginBuild() { ++building_; }
  void EndBuild();

 private:
  friend class Engine;
  friend class GameObject;
  friend class SceneLoader;
  void QueueWake(Component& c);
  void Keep(Component& c);
  static bool InSceneOrder(const Component* a, const Component* b);
  void ForgetDestroyed();
  void Sweep();
  void Clear(bool keepPersistent);

  Engine* engine_;
  std::string name_;
  std::string path_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Ref<Component>> pendingWake_;
  KeptComponents kept_;
  std::uint64_t nextObjectOrder_ = 0;
  int building_ = 0;
  bool needsSweep_ = false;
};

template <typename T>
Ref<T> Component::Find(Where where) const {
  T* found = nullptr;
  switch (where) {
    case Where::Object: found = object_->GetComponent<T>(); break;
    case Where::Children: found = object_->GetComponentInChildren<T>(true); break;
    case Where::Parents: found = object_->GetComponentInParent<T>(); break;
    case Where::Scene: found = scene().FindObjectOfType<T>(); break;
  }
  return PartnerRef(found);
}

template <typename T>
Ref<T> Component::Require(Where where) const {
  Ref<T> found = Find<T>(where);
  if (!found) ThrowMissingPartner(typeid(T), where);
  return found;
}

}  // namespace engine
