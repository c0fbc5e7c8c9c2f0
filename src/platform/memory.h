// Memory for the program's large buffers, through an interface that tests
// can make fail (testing/failing_allocator.h).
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
