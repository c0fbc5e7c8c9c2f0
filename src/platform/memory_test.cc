// The allocator as the memory resource of the standard containers: each of
// their allocations is one of the allocator's, and one it refuses is
// std::bad_alloc.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "testing/failing_allocator.h"

namespace zelt {

namespace {

TEST(AllocatorResource, EachAllocationIsTheAllocatorsAndARefusalThrows) {
  FailingAllocator memory(3);
  std::pmr::memory_resource& resource = memory.resource();
  // A block of no bytes is a block, not a failure.
  void* empty = resource.allocate(0);
  EXPECT_NE(empty, nullptr);
  void* block = resource.allocate(100, alignof(std::max_align_t));
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(memory.allocations(), 2);
  EXPECT_EQ(memory.live_blocks(), 2);
  EXPECT_THROW((void)resource.allocate(100), std::bad_alloc);
  resource.deallocate(block, 100, alignof(std::max_align_t));
  resource.deallocate(empty, 0);
  EXPECT_EQ(memory.live_blocks(), 0);
}

TEST(AllocatorResource, AContainerOnItFailsWhereTheAllocatorDoes) {
  FailingAllocator memory(2);
  ByteBuffer bytes(&memory.resource());
  bytes.resize(10);
  EXPECT_THROW(bytes.resize(100000), std::bad_alloc);
  bytes = ByteBuffer(&memory.resource());
  EXPECT_EQ(memory.live_blocks(), 0);
}

TEST(AllocatorResource, AnAlignmentBeyondMallocsIsRefused) {
  HeapAllocator heap;
  EXPECT_THROW((void)heap.resource().allocate(64, 2 * alignof(std::max_align_t)), std::bad_alloc);
  // Two allocators' resources are never the same resource.
  HeapAllocator other;
  EXPECT_FALSE(heap.resource().is_equal(other.resource()));
  EXPECT_TRUE(heap.resource().is_equal(heap.resource()));
}

}  // namespace

}  // namespace zelt
