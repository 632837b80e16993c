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
std::atomic<long>& MallocCount() {
  static std::atomic<long> n{0};
  return n;
}
std::atomic<bool>& MallocCounting() {
  static std::atomic<bool> on{false};
  return on;
}
}  // namespace testing_support

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// glibc's own entry points stay reachable under these names, so the malloc family can be
// replaced by counting forwarders without a second allocator.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

static void CountMalloc() {
  if (testing_support::MallocCounting().load(std::memory_order_relaxed))
    testing_support::MallocCount().fetch_add(1, std::memory_order_relaxed);
}
void* malloc(std::size_t n) {
  CountMalloc();
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t size) {
  CountMalloc();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t n) {
  CountMalloc();
  return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
  CountMalloc();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  CountMalloc();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  CountMalloc();
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
bool testing_support::MallocCountable() { return true; }
#else
bool testing_support::MallocCountable() { return false; }
#endif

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
