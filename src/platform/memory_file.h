// A read-only file handle over bytes held in memory: an archive's unpacked
// member read by the same code that reads a file on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_handle.h"
#include "platform/memory.h"

namespace zelt {

class MemoryFile : public FileHandle {
 public:
  // Reads `bytes`, which the handle shares (it may outlive its giver).
  explicit MemoryFile(std::shared_ptr<const ByteBuffer> bytes);

  // Copies up to `n` bytes from the position on; 0 at the end; -1 closed.
  long read(void* buffer, std::size_t n) override;
  // Always -1: the handle is read-only.
  long write(const void* data, std::size_t n) override;
  // True: nothing is written, so nothing is to be flushed.
  bool sync() override { return true; }
  // False when closed or before the start; a position past the end reads 0.
  bool seek_from_start(std::int64_t offset) override;
  bool seek_from_end(std::int64_t offset) override;
  bool at_eof() override;
  std::int64_t size() override;
  // Drops the bytes; every later call fails.
  void close() override;
  // "read-only" once a write was tried, "closed" once a read was tried on
  // the closed handle; empty before.
  std::string last_failure() const override { return failure_; }

 private:
  std::shared_ptr<const ByteBuffer> bytes_;
  std::size_t pos_ = 0;
  std::string failure_;
};

}  // namespace zelt
