#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/object_life.h"
#include "engine/core/time.h"

namespace engine {

class Component;

// Runs the tasks of components: a task's first step at once, then one step per frame
// when its wait is over. A task ends when it returns, when it throws (logged), or
// when its component is destroyed.
class TaskScheduler {
 public:
  // How an error that ended a task is told: its component, the phase ("task"), the message.
  using ErrorReport = std::function<void(Component& owner, const char* phase, const std::string& message)>;
  // `time` and `inFrame` are the loop's, read as they change.
  TaskScheduler(const Time& time, const bool& inFrame, ErrorReport report)
      : time_(&time), inFrame_(&inFrame), report_(std::move(report)) {}

  // `life` is the owner's: the task ends when it reads dead.
  void Start(Component& owner, std::shared_ptr<ObjectLife> life, Task task);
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

  const Time* time_;
  const bool* inFrame_;
  ErrorReport report_;
  double now_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool stepping_ = false;
};

}  // namespace engine
