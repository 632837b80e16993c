/*
 * Keeps an object's place in the parent tree and works out its shown state and world transform
 * from it. Parent and child links are plain pointers, which SetParent changes on both sides
 * together, while components are owned. World values are computed by walking up the parents at
 * each call; the shown state alone is cached, under a counter that all objects share.
 */
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), life_(std::make_shared<ObjectLife>()) {}

GameObject::~GameObject() {
  life_->alive = false;
  // Marks every component dead before the first one is freed, so none looks alive to another while
  // the vector is torn down.
  for (auto& c : components_) c->life_->alive = false;
}

bool GameObject::ActiveInHierarchy() const {
  // The counter starts at 1 and shownAsked_ at 0, so the first call computes. Asking the parent
  // refreshes its cache too, so a sibling asked next climbs one step only.
  if (shownAsked_ != shownGeneration_) {
    shown_ = active_ && (!parent_ || parent_->ActiveInHierarchy());
    shownAsked_ = shownGeneration_;
  }
  return shown_;
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so an object cannot become its own parent either. The request
  // is dropped silently; a cycle would make the walks up the parents endless.
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  ++shownGeneration_;
  if (parent_) parent_->children_.push_back(this);
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
  return path;
}

GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    // Without a slash the position is npos and the head is the whole rest. "Arm/Hand" looks for
    // Arm, then for Hand below it; an empty path returns this object.
    const std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const GameObject* next = nullptr;
    for (auto* c : cur->children_)
      if (!c->IsDestroyed() && c->name_ == head) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

Vec2 GameObject::LossyScale() const {
  Vec2 s{localScale.x, localScale.y};
  for (const GameObject* o = parent_; o; o = o->parent_) {
    s.x *= o->localScale.x;
    s.y *= o->localScale.y;
  }
  return s;
}

float GameObject::Rotation() const {
  float r = localRotation;
  for (const GameObject* o = parent_; o; o = o->parent_) r += o->localRotation;
  return r;
}

Vec2 GameObject::TransformPoint(Vec2 local) const {
  // Scale, then rotate, then move by this object's position, up the chain.
  for (const GameObject* o = this; o; o = o->parent_) {
    Vec2 s{local.x * o->localScale.x, local.y * o->localScale.y};
    // For example, (1, 0) at scale 2, turned 90 degrees at position (5, 0), becomes (2, 0), then
    // (0, 2), then (5, 2).
    const float a = o->localRotation * kDegToRad;
    const float c = std::cos(a), sn = std::sin(a);
    local = Vec2{s.x * c - s.y * sn + o->localPosition.x, s.x * sn + s.y * c + o->localPosition.y};
  }
  return local;
}

Vec3 GameObject::Position() const {
  if (!parent_) return localPosition;
  const Vec2 p = parent_->TransformPoint(localPosition.xy());
  float z = localPosition.z;
  for (const GameObject* o = parent_; o; o = o->parent_) z += o->localPosition.z;
  return {p.x, p.y, z};
}

void GameObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  // Invert the parent's transform: move, rotate back, unscale.
  const Vec3 origin = parent_->Position();
  const Vec2 scale = parent_->LossyScale();
  const float a = -parent_->Rotation() * kDegToRad;
  const float c = std::cos(a), sn = std::sin(a);
  const float dx = world.x - origin.x, dy = world.y - origin.y;
  const float rx = dx * c - dy * sn, ry = dx * sn + dy * c;
  // A scale of 0 has no inverse, so that coordinate becomes 0. With a parent at (5, 0), turned 90
  // degrees at scale 2, world (5, 2) gives the offset (0, 2), turned back (2, 0), and local (1,
  // 0).
  localPosition = {scale.x != 0 ? rx / scale.x : 0, scale.y != 0 ? ry / scale.y : 0, world.z - origin.z};
}

Component& GameObject::Attach(std::unique_ptr<Component> c, std::string typeName) {
  c->object_ = this;
  c->typeName_ = std::move(typeName);
  // Taken before the move empties the pointer; it stays valid when the vector grows, since the
  // component itself does not move.
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->Keep(ref);
  scene_->QueueWake(ref);
  return ref;
}

}  // namespace engine
