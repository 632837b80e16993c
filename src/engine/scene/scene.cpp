/*
 * Runs the life of a scene's objects and components: creation, waking, lookup and removal in two
 * steps. Destroying only marks things and sets needsSweep_; the memory stays until Sweep has made
 * the Destroyed calls and dropped the raw pointers to it. Wakes wait while a build is open and run
 * when the outermost EndBuild closes it. objects_ owns the objects, while parent links and the
 * kept lists are plain pointers that must go first.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/task_scheduler.h"
#include "engine/engine.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/template.h"

namespace engine {

Scene::Scene(Engine& engine) : engine_(&engine) {}

Scene::~Scene() {
  // Parents hold raw pointers to children: drop links before freeing.
  for (auto& o : objects_) {
    o->children_.clear();
    o->parent_ = nullptr;
  }
  ++GameObject::shownGeneration_;
  kept_ = {};
  objects_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  o.sceneOrder_ = nextObjectOrder_++;
  if (parent) {
    o.SetParent(parent);
    // A child made under a destroyed parent is born destroyed, so it is swept with the parent
    // instead of outliving it.
    if (parent->IsDestroyed()) o.life_->alive = false;
  }
  return o;
}

namespace {
void MarkDestroyed(GameObject& o) {
  if (!o.IsDestroyed()) {
    o.life()->alive = false;
    for (auto& c : o.components()) c->life()->alive = false;
  }
  for (GameObject* child : o.children()) MarkDestroyed(*child);
}
}  // namespace

void Scene::Destroy(GameObject& object) {
  // A destroyed object that still has children is marked again, which reaches children attached
  // since the first call; only the first call is traced.
  if (object.IsDestroyed() && object.children().empty()) return;
  const bool wasAlive = !object.IsDestroyed();
  MarkDestroyed(object);
  needsSweep_ = true;
  if (wasAlive) engine_->Trace("destroyed", {{"name", object.name()}});
}

void Scene::Destroy(Component& component) {
  component.life_->alive = false;
  needsSweep_ = true;
}

GameObject* Scene::Find(std::string_view pathOrName) const {
  if (pathOrName.empty()) return nullptr;
  const auto slash = pathOrName.find('/');
  const std::string_view head = pathOrName.substr(0, slash);
  for (auto& o : objects_) {
    if (o->IsDestroyed()) continue;
    if (slash == std::string_view::npos) {
      if (o->name() == head) return o.get();
    } else if (!o->parent() && o->name() == head) {
      // For "Menu/GameOver" a root "Menu" without that child does not end the search: a later root
      // of the same name may have it.
      if (auto* found = o->FindChild(pathOrName.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

GameObject& Scene::Instantiate(const Template& tmpl, Vec3 position, float rotation, GameObject* parent) {
  return SceneLoader::Instantiate(*this, tmpl, position, rotation, parent);
}

namespace {
template <typename Before>
void KeepIn(std::vector<Component*>& list, Component& c, Before before) {
  // Mostly appended: a new component mostly belongs to the newest object.
  auto at = list.end();
  // With components of objects 1, 3 and 5 listed, a new one on object 3 goes after the 3 and
  // before the 5.
  if (!list.empty() && before(&c, list.back())) at = std::upper_bound(list.begin(), list.end(), &c, before);
  list.insert(at, &c);
}
template <typename T, typename Before>
void KeepIn(KeptList<T>& list, unsigned kind, Component& c, Before before) {
  if (c.KeptIn() & kind) KeepIn(list.items, c, before);
}

void ForgetIn(std::vector<Component*>& list) {
  std::erase_if(list, [](const Component* c) { return c->IsDestroyed(); });
}
template <typename T>
void ForgetIn(KeptList<T>& list) {
  ForgetIn(list.items);
}
}  // namespace

bool Scene::InSceneOrder(const Component* a, const Component* b) {
  const std::uint64_t oa = a->object_->sceneOrder_, ob = b->object_->sceneOrder_;
  // addOrder_ only breaks ties within one object: a component added ninth to object 2 still comes
  // before one added fourth to object 5.
  return oa != ob ? oa < ob : a->addOrder_ < b->addOrder_;
}

void Scene::Keep(Component& c) {
  static std::uint64_t added = 0;
  c.addOrder_ = added++;
  KeepIn(kept_.drawables, Component::Drawn, c, InSceneOrder);
  KeepIn(kept_.cameras, Component::Viewing, c, InSceneOrder);
  KeepIn(kept_.triggerAreas, Component::Touching, c, InSceneOrder);
  KeepIn(kept_.audioSources, Component::Sounding, c, InSceneOrder);
  KeepIn(kept_.audioListeners, Component::Hearing, c, InSceneOrder);
  KeepIn(kept_.unstarted, c, InSceneOrder);
  if (c.TakesEarlyUpdates()) KeepIn(kept_.earlyUpdaters, c, InSceneOrder);
}

void Scene::ForgetDestroyed() {
  ForgetIn(kept_.drawables);
  ForgetIn(kept_.cameras);
  ForgetIn(kept_.triggerAreas);
  ForgetIn(kept_.audioSources);
  ForgetIn(kept_.audioListeners);
  ForgetIn(kept_.earlyUpdaters);
  ForgetIn(kept_.unstarted);
}

void Scene::QueueWake(Component& c) {
  if (building_ > 0) {
    pendingWake_.push_back(MakeRef(&c));
    return;
  }
  // Set before the call, so a component is never woken twice through the pending list.
  c.woken_ = true;
  engine_->Guard(c, "Wake", [&] { c.Wake(); });
}

void Scene::EndBuild() {
  if (--building_ > 0) return;
  // Moved to a local first: a Wake that opens another build fills pendingWake_ anew without
  // disturbing this loop.
  auto pending = std::move(pendingWake_);
  pendingWake_.clear();
  for (auto& ref : pending)
    if (Component* c = ref.Get(); c && !c->woken_) {
      c->woken_ = true;
      engine_->Guard(*c, "Wake", [&] { c->Wake(); });
    }
}

void Scene::Sweep() {
  if (!needsSweep_) return;
  // Cleared before the callbacks, so a Destroy made inside a Destroyed call asks for another
  // sweep.
  needsSweep_ = false;
  // Destroyed components of live objects.
  for (auto& o : objects_) {
    if (o->IsDestroyed()) continue;
    auto& comps = o->components_;
    for (auto& c : comps)
      if (c->IsDestroyed()) {
        engine_->tasks().StopAll(*c);
        engine_->Guard(*c, "Destroyed", [&] { c->Destroyed(); });
      }
  }
  // The kept lists must let go before the erase below frees the components they point to.
  ForgetDestroyed();
  for (auto& o : objects_) {
    if (o->IsDestroyed()) continue;
    auto& comps = o->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [](auto& c) { return c->IsDestroyed(); }), comps.end());
  }
  // Destroyed objects: tell their components, unlink, free.
  for (auto& o : objects_) {
    if (!o->IsDestroyed()) continue;
    for (auto& c : o->components_) {
      engine_->tasks().StopAll(*c);
      engine_->Guard(*c, "Destroyed", [&] { c->Destroyed(); });
    }
  }
  // Repeated because the Destroyed calls just made may have marked more components.
  ForgetDestroyed();
  for (auto& o : objects_) {
    if (!o->IsDestroyed()) continue;
    // Only a live parent needs its child list mended; a destroyed one is freed in the same erase.
    if (o->parent_ && !o->parent_->IsDestroyed()) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o.get()), sib.end());
    }
  }
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->IsDestroyed(); }),
                 objects_.end());
}

void Scene::Clear(bool keepPersistent) {
  for (auto& o : objects_) {
    // Only roots are tested, and marking takes their whole subtree: a persistent child under a
    // root that is not persistent goes too.
    if (o->IsDestroyed() || o->parent()) continue;
    if (keepPersistent && o->persistent) continue;
    MarkDestroyed(*o);
    needsSweep_ = true;
  }
  Sweep();
}

}  // namespace engine
