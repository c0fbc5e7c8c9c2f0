// The new nodelist's writer: lines with CR LF gathered in one buffer and
// written to the file in large writes, every write's count checked.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_handle.h"

namespace zelt {

class LineWriter {
 public:
  // Writes to `out` through `buffer` of `size` bytes, both owned by the
  // caller and outliving the writer.  A null buffer (or size 0) gives a
  // small buffer of the writer's own.
  LineWriter(FileHandle& out, char* buffer, std::size_t size);

  // Puts `text` and CR LF behind it.  The bytes reach the file when the
  // buffer is full (it is then written whole) or at flush().  Returns false
  // once a write has come short: nothing more is written then, and every
  // later call returns false too.
  bool put_line(std::string_view text);

  // Writes what the buffer holds.  Returns false when that write, or any
  // earlier one, came short.
  bool flush();

  // True once a write came short (or failed).
  bool failed() const { return failed_; }

 private:
  void put(const char* data, std::size_t n);
  void write_out(const char* data, std::size_t n);

  FileHandle& out_;
  char own_buffer_[512];
  char* buffer_ = own_buffer_;
  std::size_t size_ = sizeof own_buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace zelt
