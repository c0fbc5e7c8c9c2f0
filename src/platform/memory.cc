#include "platform/memory.h"

#include <cstdlib>
#include <new>

namespace zelt {

char* HeapAllocator::allocate(std::size_t size, bool zero_fill) {
  void* block = zero_fill ? std::calloc(size, 1) : std::malloc(size);
  return static_cast<char*>(block);
}

void HeapAllocator::release(char* block) { std::free(block); }

void* Allocator::Resource::do_allocate(std::size_t bytes, std::size_t alignment) {
  // The blocks are malloc's, aligned for any ordinary type; a block of 0
  // bytes is asked as 1, so that its null is a failure and never a size.
  if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
  char* block = owner_.allocate(bytes == 0 ? 1 : bytes, false);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Allocator::Resource::do_deallocate(void* block, std::size_t, std::size_t) {
  owner_.release(static_cast<char*>(block));
}

}  // namespace zelt
