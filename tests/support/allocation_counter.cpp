// The counting global allocator of the test and benchmark executables that count.
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace testing_support {
std::atomic<long>& AllocationCount() {
  static std::atomic<long> n{0};
  return n;
}
std::atomic<bool>& AllocationCounting() {
  static std::atomic<bool> on{false};
  return on;
}
}  // namespace testing_support

void* operator new(std::size_t n) {
  if (testing_support::AllocationCounting().load(std::memory_order_relaxed))
    testing_support::AllocationCount().fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
// The standard algorithms' temporary buffers come through the nothrow forms.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (testing_support::AllocationCounting().load(std::memory_order_relaxed))
    testing_support::AllocationCount().fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
