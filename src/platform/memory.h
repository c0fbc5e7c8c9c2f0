// Memory for the program's large buffers, through an interface that tests
// can make fail.
#pragma once

#include <cstddef>

class Allocator {
 public:
  virtual ~Allocator() = default;
  // Returns a block of `size` bytes (zero-filled when asked), or nullptr.
  virtual char* allocate(std::size_t size, bool zero_fill) = 0;
  // Releases a block from allocate(); nullptr is ignored.
  virtual void release(char* block) = 0;
};

// Plain heap memory.
class HeapAllocator : public Allocator {
 public:
  char* allocate(std::size_t size, bool zero_fill) override;
  void release(char* block) override;
};

// Heap memory whose allocation number `fail_at` (1 = the first) and every one
// after it fail; 0 never fails.  For tests.
class FailingAllocator : public Allocator {
 public:
  explicit FailingAllocator(int fail_at) : fail_at_(fail_at) {}
  char* allocate(std::size_t size, bool zero_fill) override;
  void release(char* block) override;
  int allocations() const { return count_; }
  int live_blocks() const { return live_; }

 private:
  int fail_at_;
  int count_ = 0;
  int live_ = 0;
  HeapAllocator heap_;
};
