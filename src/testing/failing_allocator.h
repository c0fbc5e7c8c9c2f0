// Heap memory whose allocations fail from a chosen one on, for the tests and
// the fault-injection build (zelt_fault_injection), never for zelt itself.
#pragma once

#include <cstddef>

#include "platform/memory.h"

class FailingAllocator : public Allocator {
 public:
  // Allocation number `fail_at` (1 = the first) and every one after it fail;
  // 0 never fails.
  explicit FailingAllocator(int fail_at) : fail_at_(fail_at) {}
  char* allocate(std::size_t size, bool zero_fill) override;
  void release(char* block) override;
  // Allocations asked for so far, failed ones included.
  int allocations() const { return count_; }
  // Blocks handed out and not yet released.
  int live_blocks() const { return live_; }

 private:
  int fail_at_;
  int count_ = 0;
  int live_ = 0;
  HeapAllocator heap_;
};
