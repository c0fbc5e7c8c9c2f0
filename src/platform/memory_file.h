// A FileHandle over bytes in memory, for tests: reads, writes and seeks
// behave like a file's, and writes can be made to fail after a byte budget.
#pragma once

#include <string>

#include "platform/file_handle.h"

class MemoryFile : public NewFile {
 public:
  explicit MemoryFile(std::string contents = {}) : data(std::move(contents)) {}

  std::string data;          // the file's bytes
  std::size_t position = 0;  // current offset
  bool closed = false;
  bool committed = false;
  // Bytes that writes may still store; a write beyond it comes short.
  // Negative: no limit.
  long write_budget = -1;
  // When set, every read fails.
  bool fail_reads = false;
  Commit commit_result = Commit::DONE;

  long read(void* buffer, std::size_t n) override;
  long write(const void* bytes, std::size_t n) override;
  long write_optional(const void* bytes, std::size_t n) override { return write(bytes, n); }
  bool seek_from_start(std::int64_t offset) override;
  bool seek_from_end(std::int64_t offset) override;
  bool at_eof() override;
  void close() override { closed = true; }
  Commit commit() override;
};
