#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object_life.h"

namespace engine {

// A list of callbacks invoked in order of subscription. The list is replaced as a
// whole when it changes, so a subscribe during an invocation does not affect that
// invocation. An entry that is unsubscribed during an invocation, or whose owner
// died (a callback earlier in the same invocation may destroy it), is skipped, never
// called. Invoking allocates nothing.
//
// The list is meant to be a private member of the object that raises the event; that
// owner offers Subscribe* methods. Subscribe returns a Subscription that unsubscribes
// when it is destroyed: a component that keeps it as a member releases its
// subscription with itself.
template <typename... Args>
class CallbackList {
  // One subscription. Held through shared_ptr so an invocation's snapshot keeps it
  // readable after it was removed from the list.
  struct Slot {
    std::uint64_t id;
    std::function<void(Args...)> fn;
    std::shared_ptr<const ObjectLife> owner;  // null: the subscription's holder decides alone
    bool removed = false;

    bool Live() const { return !removed && (!owner || owner->alive); }
  };
  using Entries = std::vector<std::shared_ptr<Slot>>;
  struct Core {
    std::shared_ptr<const Entries> entries = std::make_shared<const Entries>();
    std::uint64_t nextId = 1;
  };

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

  // A callback tied to its owner's life: once the owner is destroyed (or marked so),
  // the callback is never called again, even before its Subscription is released.
  [[nodiscard]] Subscription Subscribe(std::shared_ptr<const ObjectLife> owner, std::function<void(Args...)> fn) {
    auto next = std::make_shared<Entries>(*core_->entries);
    const std::uint64_t id = core_->nextId++;
    next->push_back(std::make_shared<Slot>(Slot{id, std::move(fn), std::move(owner)}));
    core_->entries = std::move(next);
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
    const std::shared_ptr<const Entries> snapshot = core_->entries;
    for (const auto& slot : *snapshot)
      if (slot->Live()) slot->fn(args...);
  }

  bool Empty() const { return core_->entries->empty(); }
  std::size_t Size() const { return core_->entries->size(); }

 private:
  static void Remove(Core& core, std::uint64_t id) {
    auto next = std::make_shared<Entries>();
    next->reserve(core.entries->size());
    for (const auto& slot : *core.entries) {
      if (slot->id == id)
        slot->removed = true;
      else
        next->push_back(slot);
    }
    core.entries = std::move(next);
  }

  std::shared_ptr<Core> core_;
};

}  // namespace engine
