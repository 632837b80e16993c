#pragma once
// Counts heap allocations made while an AllocationCounter lives. The test executable
// that uses it links allocation_counter.cpp, which replaces the global operator new.
#include <cstddef>

namespace testing_support {

std::size_t& AllocationCount();
bool& AllocationCounting();

class AllocationCounter {
 public:
  AllocationCounter() : start_(AllocationCount()) { AllocationCounting() = true; }
  ~AllocationCounter() { AllocationCounting() = false; }
  std::size_t Count() const { return AllocationCount() - start_; }

 private:
  std::size_t start_;
};

}  // namespace testing_support
