#include "update/line_writer.h"

#include <cstring>

namespace zelt {

LineWriter::LineWriter(FileHandle& out, char* buffer, std::size_t size) : out_(out) {
  if (buffer != nullptr && size > 0) {
    buffer_ = buffer;
    size_ = size;
  }
}

bool LineWriter::put_line(std::string_view text) {
  // The common case: the line and its CR LF fit behind what is there.
  if (!failed_ && size_ - used_ >= text.size() + 2) {
    if (!text.empty()) std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
    return true;
  }
  put(text.data(), text.size());
  put("\r\n", 2);
  return !failed_;
}

bool LineWriter::flush() {
  if (used_ > 0 && !failed_) write_out(buffer_, used_);
  used_ = 0;
  return !failed_;
}

// Fills the buffer and writes it whenever it is full; a piece at least as
// large as the whole buffer goes straight from the caller's memory once the
// buffer is empty.
void LineWriter::put(const char* data, std::size_t n) {
  while (n > 0 && !failed_) {
    if (used_ == 0 && n >= size_) {
      write_out(data, n);
      return;
    }
    const std::size_t room = size_ - used_;
    const std::size_t piece = n < room ? n : room;
    std::memcpy(buffer_ + used_, data, piece);
    used_ += piece;
    data += piece;
    n -= piece;
    if (used_ == size_) flush();
  }
}

void LineWriter::write_out(const char* data, std::size_t n) {
  if (out_.write(data, n) != static_cast<long>(n)) failed_ = true;
}

}  // namespace zelt
