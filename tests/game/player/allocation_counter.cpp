// The counting global allocator of this test executable.
#include <cstdlib>
#include <new>

#include "support/allocation_counter.h"

namespace testing_support {
// A function-local static with a constant start value, so an allocation made while another file's
// statics are being initialised can already use it.
std::size_t& AllocationCount() {
  static std::size_t n = 0;
  return n;
}
bool& AllocationCounting() {
  static bool on = false;
  return on;
}
}  // namespace testing_support

void* operator new(std::size_t n) {
  if (testing_support::AllocationCounting()) ++testing_support::AllocationCount();
  // malloc(0) may return null, which would pass for a failure here, so a zero-size request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
