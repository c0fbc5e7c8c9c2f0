#include "platform/memory.h"

#include <cstdlib>

char* HeapAllocator::allocate(std::size_t size, bool zero_fill) {
  void* block = zero_fill ? std::calloc(size, 1) : std::malloc(size);
  return static_cast<char*>(block);
}

void HeapAllocator::release(char* block) { std::free(block); }
