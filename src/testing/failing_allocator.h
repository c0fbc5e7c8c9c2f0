// Heap memory whose allocations fail from a chosen one on, for the tests and
// the fault-injection build (zelt_fault_injection), never for zelt itself.
#pragma once

#include <cstddef>

#include "platform/memory.h"

namespace zelt {

class FailingAllocator : public Allocator {
 public:
  // Which allocations fail.
  enum class Failing {
    FROM_THEN_ON,  // the chosen one and every one after it, as when memory is used up
    ONCE,          // the chosen one alone, as when a large request cannot be met
  };
  // Allocation number `fail_at` (1 = the first) fails, and with FROM_THEN_ON
  // every one after it; 0 never fails.
  explicit FailingAllocator(int fail_at, Failing failing = Failing::FROM_THEN_ON)
      : fail_at_(fail_at), failing_(failing) {}
  char* allocate(std::size_t size, bool zero_fill) override;
  void release(char* block) override;
  // Allocations asked for so far, failed ones included.
  int allocations() const { return count_; }
  // Blocks handed out and not yet released.
  int live_blocks() const { return live_; }

 private:
  int fail_at_;
  Failing failing_;
  int count_ = 0;
  int live_ = 0;
  HeapAllocator heap_;
};

}  // namespace zelt
