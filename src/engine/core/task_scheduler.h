#pragma once
#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/object_life.h"

namespace engine {

class Component;
class Engine;

// Runs the tasks of components: a task's first step at once, then one step per frame
// when its wait is over. A task ends when it returns, when it throws (logged), or
// when its component is destroyed.
class TaskScheduler {
 public:
  explicit TaskScheduler(Engine& engine) : engine_(&engine) {}

  void Start(Component& owner, Task task);
  // One step of every task whose wait is over, in the order they were started.
  // Tasks started during this pass take their next step in the next frame.
  void Step(double realTime);
  void StopAll(const Component& owner);
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    Component* owner;
    std::shared_ptr<ObjectLife> life;
    Task task;
    long startedFrame;  // its first step ran in this frame; the next waits for the next frame
    bool finished = false;
  };
  // Resumes the innermost waiting coroutine; true when the task is over.
  bool Resume(Entry& e);

  Engine* engine_;
  double now_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool stepping_ = false;
};

}  // namespace engine
