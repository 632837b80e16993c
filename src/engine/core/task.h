#pragma once
// Resumable tasks as C++20 coroutines.
//
//   engine::Task Blink() {
//     for (;;) { ...; co_await engine::NextFrame{}; }
//   }
//   component.StartTask(Blink());
//
// A started task runs its first step at once, then one step per frame. It can wait a
// frame (NextFrame), a number of real seconds (WaitRealSeconds), or another task
// (co_await SubTask()), which runs inside it. It ends with its component. An error
// thrown inside a step ends the task and is logged.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// libc++ 13 (the browser build's) has the coroutine names only under std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <utility>

namespace engine {

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    Handle parent;        // the task awaiting this one, if any
    Handle root;          // the outermost task of the chain
    Handle leaf;          // on the root: the innermost task, the one to resume
    double wakeAt = -1;   // on the root: real time at which to resume; <0 means next frame
    double* now = nullptr;  // on the root: the scheduler's real clock
    std::exception_ptr error;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        promise_type& p = h.promise();
        if (p.parent) {
          p.root.promise().leaf = p.parent;
          return p.parent;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }

  // Awaiting a task runs it inside the awaiting one; its error is rethrown there.
  bool await_ready() const noexcept { return Done(); }
  std::coroutine_handle<> await_suspend(Handle awaiting) noexcept {
    promise_type& p = handle_.promise();
    p.parent = awaiting;
    p.root = awaiting.promise().root;
    p.root.promise().leaf = handle_;
    return handle_;
  }
  void await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

  // Used by the scheduler.
  Handle handle() const { return handle_; }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// co_await NextFrame{}: go on at the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().root.promise().wakeAt = -1; }
  void await_resume() const noexcept {}
};

// co_await WaitRealSeconds{s}: go on at the first frame at least s real seconds later.
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept {
    auto& root = h.promise().root.promise();
    root.wakeAt = (root.now ? *root.now : 0.0) + seconds;
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
