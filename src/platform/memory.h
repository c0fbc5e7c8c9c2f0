// Memory for the program's large buffers, through an interface that tests
// can make fail (testing/failing_allocator.h).  The same allocator serves the
// standard containers as a memory resource (std::pmr), so that the archive
// path's buffers, tables and lists fail where a test makes them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace zelt {

class Allocator {
 public:
  Allocator() : resource_(*this) {}
  virtual ~Allocator() = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Returns a block of `size` bytes (zero-filled when asked), or nullptr.
  virtual char* allocate(std::size_t size, bool zero_fill) = 0;
  // Releases a block from allocate(); nullptr is ignored.
  virtual void release(char* block) = 0;

  // This allocator as a memory resource: each allocation of a container
  // made on it is one allocate() (never zero-filled), and one that fails
  // throws std::bad_alloc, as does an alignment stricter than
  // std::max_align_t's.  Valid as long as the allocator.
  std::pmr::memory_resource& resource() { return resource_; }

 private:
  class Resource : public std::pmr::memory_resource {
   public:
    explicit Resource(Allocator& owner) : owner_(owner) {}

   private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
      return this == &other;
    }
    Allocator& owner_;
  };
  Resource resource_;
};

// Plain heap memory.
class HeapAllocator : public Allocator {
 public:
  char* allocate(std::size_t size, bool zero_fill) override;
  void release(char* block) override;
};

// Bytes held on an allocator's resource: an archive file read whole, an
// unpacked member.
using ByteBuffer = std::pmr::vector<std::uint8_t>;

}  // namespace zelt
