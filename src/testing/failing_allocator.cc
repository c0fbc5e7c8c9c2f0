#include "testing/failing_allocator.h"

namespace zelt {

char* FailingAllocator::allocate(std::size_t size, bool zero_fill) {
  ++count_;
  if (fail_at_ > 0 &&
      (count_ == fail_at_ || (failing_ == Failing::FROM_THEN_ON && count_ > fail_at_))) {
    return nullptr;
  }
  char* block = heap_.allocate(size, zero_fill);
  if (block) ++live_;
  return block;
}

void FailingAllocator::release(char* block) {
  if (block == nullptr) return;
  --live_;
  heap_.release(block);
}

}  // namespace zelt
