#include "platform/text_reader.h"

#include <cstring>

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1a';
}  // namespace

TextReader::TextReader(FileHandle& handle) : handle_(handle) {}

void TextReader::set_buffer(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer_ = buffer;
  size_ = size;
  pos_ = end_ = 0;
}

bool TextReader::fill() {
  if (ended_) return false;
  long got = handle_.read(buffer_, size_);
  if (got <= 0) {
    if (got < 0) failed_ = true;
    ended_ = true;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  return true;
}

bool TextReader::read_line(std::string& line) {
  line.clear();
  line_feed_ = false;
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return any;
    const char* start = buffer_ + pos_;
    std::size_t avail = end_ - pos_;
    // Scan this buffer's worth for the line end or the end-of-file byte and
    // take the bytes before it in one step; CRs are dropped on the way.
    const char* stop = nullptr;
    for (std::size_t i = 0; i < avail; ++i) {
      if (start[i] == '\n' || start[i] == kCtrlZ) {
        stop = start + i;
        break;
      }
    }
    std::size_t take = stop ? static_cast<std::size_t>(stop - start) : avail;
    const char* p = start;
    const char* run_end = start + take;
    while (p < run_end) {
      const char* cr = static_cast<const char*>(
          std::memchr(p, kCarriageReturn, static_cast<std::size_t>(run_end - p)));
      const char* piece_end = cr ? cr : run_end;
      line.append(p, static_cast<std::size_t>(piece_end - p));
      p = cr ? cr + 1 : run_end;
    }
    if (!line.empty()) any = true;
    if (stop == nullptr) {
      pos_ = end_;
      continue;
    }
    if (*stop == kCtrlZ) {
      // Nothing behind a Ctrl-Z is read, now or later.
      ended_ = true;
      pos_ = end_ = 0;
      return any;
    }
    pos_ += take + 1;  // past the line feed
    line_feed_ = true;
    return true;
  }
}

bool TextReader::rewind() {
  pos_ = end_ = 0;
  ended_ = false;
  if (!handle_.seek_from_start(0)) {
    failed_ = true;
    ended_ = true;
    return false;
  }
  return true;
}
