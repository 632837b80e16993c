#pragma once
#include <memory>

namespace engine {

// Shared by an object or component and every reference to it: references read
// empty once `alive` is cleared, which happens when the target is destroyed.
struct ObjectLife {
  bool alive = true;
};

// A reference that knows when its target is gone. Copying is cheap; reading
// allocates nothing. "Missing or destroyed" checks are `if (!ref)`.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, std::shared_ptr<ObjectLife> life) : ptr_(target), life_(std::move(life)) {
    if (!ptr_) life_.reset();
  }
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {}

  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

 private:
  template <typename U>
  friend class Ref;
  T* ptr_ = nullptr;
  std::shared_ptr<ObjectLife> life_;
};

}  // namespace engine
