#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// A list of callbacks invoked in order of subscription. The list is replaced as a
// whole when it changes, so a subscribe or unsubscribe during an invocation does not
// affect that invocation. Invoking allocates nothing.
//
// Subscribe returns a Subscription that unsubscribes when it is destroyed: a
// component that keeps it as a member releases its subscription with itself.
template <typename... Args>
class CallbackList {
  struct Entry {
    std::uint64_t id;
    std::function<void(Args...)> fn;
  };
  using Entries = std::vector<Entry>;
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

    // Removes the callback from its list, if the list still exists.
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

  [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> fn) {
    auto next = std::make_shared<Entries>(*core_->entries);
    const std::uint64_t id = core_->nextId++;
    next->push_back(Entry{id, std::move(fn)});
    core_->entries = std::move(next);
    return Subscription(core_, id);
  }

  void Unsubscribe(Subscription& subscription) { subscription.Release(); }

  // Calls every callback of the list as it stood when the call began.
  void Invoke(Args... args) const {
    const std::shared_ptr<const Entries> snapshot = core_->entries;
    for (const Entry& e : *snapshot) e.fn(args...);
  }

  bool Empty() const { return core_->entries->empty(); }
  std::size_t Size() const { return core_->entries->size(); }

 private:
  static void Remove(Core& core, std::uint64_t id) {
    auto next = std::make_shared<Entries>();
    next->reserve(core.entries->size());
    for (const Entry& e : *core.entries)
      if (e.id != id) next->push_back(e);
    core.entries = std::move(next);
  }

  std::shared_ptr<Core> core_;
};

}  // namespace engine
