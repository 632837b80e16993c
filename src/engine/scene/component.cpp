#include "engine/scene/component.h"

#include "engine/core/task_scheduler.h"
#include "engine/engine.h"

namespace engine {

Component::Component() : life_(std::make_shared<ObjectLife>()) {}

Component::~Component() { life_->alive = false; }

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

void Component::StartTask(Task task) { engine().tasks().Start(*this, std::move(task)); }
void Component::StopAllTasks() { engine().tasks().StopAll(*this); }

GameObject* OwnerOf(Component* c) { return c ? &c->gameObject() : nullptr; }

}  // namespace engine
