#include "engine/core/task_scheduler.h"

#include <algorithm>
#include <exception>


namespace engine {

void TaskScheduler::Start(Component& owner, std::shared_ptr<ObjectLife> life, Task task) {
  if (!task.Valid() || task.Done()) return;
  auto h = task.handle();
  auto& p = h.promise();
  p.root = h;
  p.leaf = h;
  p.now = &now_;
  now_ = time_->realTime;
  auto e = std::make_unique<Entry>(Entry{&owner, std::move(life), std::move(task), *inFrame_ ? time_->frameCount : time_->frameCount - 1});
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  // The first step runs now. An error in it ends the task, as in any later step.
  if (Resume(ref)) ref.finished = true;
}

bool TaskScheduler::Resume(Entry& e) {
  auto root = e.task.handle();
  auto& p = root.promise();
  p.leaf.resume();
  if (!root.done()) return false;
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& ex) {
      report_(*e.owner, "task", ex.what());
    } catch (...) {
      report_(*e.owner, "task", "unknown error");
    }
  }
  return true;
}

void TaskScheduler::Step(double realTime) {
  now_ = realTime;
  stepping_ = true;
  // Tasks started in this frame (in an Update, or by another task of this pass)
  // took their first step already: their next one is in the next frame.
  const long frame = time_->frameCount;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.startedFrame == frame) continue;
    if (!e.life->alive) {
      e.finished = true;
      continue;
    }
    auto& p = e.task.handle().promise();
    // A wait of real seconds is over at the first frame at or past its end.
    if (p.wakeAt >= 0 && realTime + 1e-9 < p.wakeAt) continue;
    if (Resume(e)) e.finished = true;
  }
  stepping_ = false;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->finished || !e->life->alive; }),
                 entries_.end());
}

void TaskScheduler::StopAll(const Component& owner) {
  for (auto& e : entries_)
    if (e->owner == &owner) e->finished = true;
  if (!stepping_)
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) { return e->finished; }),
                   entries_.end());
}

}  // namespace engine
