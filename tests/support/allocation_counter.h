#pragma once
// Counts heap allocations made while counting is on. A test or benchmark executable that
// includes this links allocation_counter.cpp (CMake sees the include and adds it), which
// replaces malloc (so C libraries are counted too) and the global operator new; under the
// address sanitizer only operator new.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// Allocations counted so far, and whether they are counted now. Atomic, as a benchmark
// may allocate on a thread of a library it drives.
std::atomic<long>& AllocationCount();
std::atomic<bool>& AllocationCounting();

// True when malloc itself is counted (not under the address sanitizer).
bool CountsMalloc();

// While on, every counted allocation also records its call stack (a fixed table, so
// recording allocates nothing); AllocationSites gives the most frequent, callers first.
void RecordAllocationSites(bool on);
struct AllocationSite {
  long count = 0;
  std::string library;              // the first caller's library, "(libSDL2-2.0.so.0)"
  std::vector<std::string> frames;  // from the first caller outside the allocator outwards
};
std::vector<AllocationSite> AllocationSites(std::size_t top);
// Stops and goes on recording, keeping the table.
void PauseAllocationSites(bool paused);
// The table as it is now, and back to it (a frame that should not count is taken out).
void SaveAllocationSites();
void RestoreAllocationSites();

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
