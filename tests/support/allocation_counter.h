#pragma once
// Counts heap allocations made while counting is on. A test or benchmark executable that
// includes this links allocation_counter.cpp (CMake sees the include and adds it), which
// replaces the global operator new.
#include <atomic>
#include <cstddef>

namespace testing_support {

// Allocations counted so far, and whether they are counted now. Atomic, as a benchmark
// may allocate on a thread of a library it drives.
std::atomic<long>& AllocationCount();
std::atomic<bool>& AllocationCounting();

// Every call of the malloc family (operator new's own included, and the C libraries': SDL,
// sd-bus) while counting is on. Only where the C library lets us stand in front of its malloc
// (glibc, no sanitizer runtime): MallocCountable() says so; elsewhere the count stays 0.
bool MallocCountable();
std::atomic<long>& MallocCount();
std::atomic<bool>& MallocCounting();

// Counts while it lives.
class AllocationCounter {
 public:
  AllocationCounter() : start_(AllocationCount()) { AllocationCounting() = true; }
  ~AllocationCounter() { AllocationCounting() = false; }
  std::size_t Count() const { return static_cast<std::size_t>(AllocationCount() - start_); }

 private:
  long start_;
};

}  // namespace testing_support
