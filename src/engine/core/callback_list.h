#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object_life.h"

namespace engine {

// A list of callbacks invoked in order of subscription. A change during an invocation
// does not affect that invocation: the list is then replaced as a whole (copied on
// write), and the invocation goes on over the list as it stood when it began. Outside an
// invocation the list changes in place, so invoking copies nothing and allocates nothing.
// An entry that is unsubscribed during an invocation, or whose owner died (a callback
// earlier in the same invocation may destroy it), is skipped, never called.
//
// The list is meant to be a private member of the object that raises the event; that
// owner offers Subscribe* methods. Subscribe returns a Subscription that unsubscribes
// when it is destroyed: a component that keeps it as a member releases its
// subscription with itself.
template <typename... Args>
class CallbackList {
  // One subscription. Shared between the list and the copies an invocation under way
  // still walks, so that removing it marks it in both.
  struct Slot {
    std::uint64_t id;
    std::function<void(Args...)> fn;
    std::shared_ptr<const ObjectLife> owner;  // null: the subscription's holder decides alone
    bool removed = false;

    bool Live() const { return !removed && (!owner || owner->alive); }
  };
  using Entries = std::vector<std::shared_ptr<Slot>>;
  struct Core {
    std::unique_ptr<Entries> entries = std::make_unique<Entries>();
    std::uint64_t nextId = 1;
    // Invocations under way (nested ones included), the lists they walk that were
    // replaced since, and the core itself while its list was destroyed under an invocation.
    int invoking = 0;
    bool held = false;  // `retired` or `keepAlive` holds something
    std::vector<std::unique_ptr<Entries>> retired;
    std::shared_ptr<Core> keepAlive;

    // The list to change: a copy while an invocation walks the current one.
    Entries& Writable() {
      if (invoking > 0) {
        auto copy = std::make_unique<Entries>(*entries);
        retired.push_back(std::move(entries));
        entries = std::move(copy);
        held = true;
      }
      return *entries;
    }
  };

  // Ends one invocation; the last one to end frees what the invocations held on to.
  struct InvokeScope {
    Core* core;
    ~InvokeScope() {
      if (--core->invoking == 0 && core->held) Settle(*core);
    }
  };
  [[gnu::cold, gnu::noinline]] static void Settle(Core& core) {
    core.held = false;
    core.retired.clear();
    std::shared_ptr<Core> last = std::move(core.keepAlive);  // may free the core, last of all
  }

 public:
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : core_(std::move(o.core_)), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
      if (this != &o) {
        Release();
        core_ = std::move(o.core_);
        id_ = std::exchange(o.id_, 0);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Release(); }

    // Removes the callback from its list, if the list still exists. Takes effect at
    // once, also for an invocation under way.
    void Release() {
      if (auto core = core_.lock(); core && id_ != 0) Remove(*core, id_);
      core_.reset();
      id_ = 0;
    }
    bool Active() const { return id_ != 0 && !core_.expired(); }

   private:
    friend class CallbackList;
    Subscription(std::weak_ptr<Core> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<Core> core_;
    std::uint64_t id_ = 0;
  };

  CallbackList() : core_(std::make_shared<Core>()) {}
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;
  ~CallbackList() {
    // Destroyed by one of its own callbacks: the invocation still walks the core's list.
    if (core_->invoking > 0) {
      core_->keepAlive = core_;
      core_->held = true;
    }
  }

  // A callback tied to its owner's life: once the owner is destroyed (or marked so),
  // the callback is never called again, even before its Subscription is released.
  [[nodiscard]] Subscription Subscribe(std::shared_ptr<const ObjectLife> owner, std::function<void(Args...)> fn) {
    const std::uint64_t id = core_->nextId++;
    auto slot = std::make_shared<Slot>(Slot{id, std::move(fn), std::move(owner)});
    core_->Writable().push_back(std::move(slot));
    return Subscription(core_, id);
  }
  // A callback that lives as long as its Subscription (for holders that are not
  // components: the runner's trace, tests).
  [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> fn) { return Subscribe(nullptr, std::move(fn)); }

  void Unsubscribe(Subscription& subscription) { subscription.Release(); }

  // The subscribing half of a list, for an owner that offers its event as a member:
  // anyone may subscribe through it, only the owner, who keeps the list, invokes.
  class Sink {
   public:
    explicit Sink(CallbackList& list) : list_(list) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    // Tied to a component's life (anything with life(), so this header needs no component).
    template <typename Owner>
      requires requires(const Owner& o) { std::shared_ptr<const ObjectLife>(o.life()); }
    [[nodiscard]] Subscription Subscribe(const Owner& owner, std::function<void(Args...)> fn) {
      return list_.Subscribe(owner.life(), std::move(fn));
    }
    [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> fn) { return list_.Subscribe(std::move(fn)); }
    void Unsubscribe(Subscription& subscription) { subscription.Release(); }

   private:
    CallbackList& list_;
  };

  // Calls every live callback of the list as it stood when the call began.
  void Invoke(Args... args) const {
    Core* core = core_.get();
    ++core->invoking;
    const InvokeScope scope{core};
    // Replaced (not changed) by whatever a callback subscribes or releases, and kept
    // until this invocation ends.
    const Entries& list = *core->entries;
    for (const auto& slot : list)
      if (slot->Live()) slot->fn(args...);
  }

  bool Empty() const { return core_->entries->empty(); }
  std::size_t Size() const { return core_->entries->size(); }

 private:
  static void Remove(Core& core, std::uint64_t id) {
    Entries& entries = *core.entries;
    auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& slot) { return slot->id == id; });
    if (it == entries.end()) return;
    (*it)->removed = true;  // seen by an invocation under way, which walks the same slot
    const auto index = it - entries.begin();
    Entries& writable = core.Writable();
    writable.erase(writable.begin() + index);
  }

  std::shared_ptr<Core> core_;
};

}  // namespace engine
