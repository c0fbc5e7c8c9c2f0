#include "platform/text_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_text.h"

namespace zelt {

namespace {
constexpr char kCarriageReturn = '\r';
}  // namespace

TextReader::TextReader(FileHandle& handle) : handle_(handle) {}

void TextReader::set_buffer(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer_ = buffer;
  size_ = size;
  pos_ = end_ = ctrl_z_ = 0;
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
  // The first Ctrl-Z is looked for once per fill: no line of this buffer
  // reaches past it.
  const void* z = std::memchr(buffer_, kCtrlZ, end_);
  ctrl_z_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer_) : end_;
  return true;
}

bool TextReader::read_line(std::string& line) { return read_line(line, std::string::npos); }

bool TextReader::read_line(std::string& line, std::size_t keep) {
  line.clear();
  line_feed_ = false;
  cut_short_ = false;
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return any;
    // The line ends at the next line feed before the Ctrl-Z; without one it
    // runs on to the Ctrl-Z or the end of this buffer's worth.
    const char* start = buffer_ + pos_;
    const char* limit = buffer_ + ctrl_z_;
    const char* lf =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(limit - start)));
    const char* run_end = lf ? lf : limit;
    // The bytes before it go into the line in pieces between the CRs, which
    // are dropped; beyond `keep` bytes they are dropped too.
    for (const char* p = start; p < run_end;) {
      const char* cr = static_cast<const char*>(
          std::memchr(p, kCarriageReturn, static_cast<std::size_t>(run_end - p)));
      const char* piece_end = cr ? cr : run_end;
      const std::size_t n = static_cast<std::size_t>(piece_end - p);
      if (n > 0) any = true;
      const std::size_t room = keep - line.size();
      if (n > room) cut_short_ = true;
      line.append(p, std::min(n, room));
      p = cr ? cr + 1 : run_end;
    }
    if (lf) {
      pos_ = static_cast<std::size_t>(lf - buffer_) + 1;  // past the line feed
      line_feed_ = true;
      return true;
    }
    if (ctrl_z_ < end_) {
      // Nothing behind a Ctrl-Z is read, now or later.
      ended_ = true;
      pos_ = end_ = ctrl_z_ = 0;
      return any;
    }
    pos_ = end_;
  }
}

bool TextReader::read_line_view(std::string& scratch, std::string_view& line) {
  if (pos_ == end_) fill();  // an ended or failed stream keeps pos_ == end_
  if (pos_ < end_) {
    const char* start = buffer_ + pos_;
    const char* limit = buffer_ + ctrl_z_;
    const char* lf =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(limit - start)));
    if (lf != nullptr) {
      // A CR right before the line feed is the line end's; any other CR
      // sends the line the long way, where every CR is dropped.
      const char* text_end = lf > start && lf[-1] == kCarriageReturn ? lf - 1 : lf;
      const std::size_t length = static_cast<std::size_t>(text_end - start);
      if (std::memchr(start, kCarriageReturn, length) == nullptr) {
        line = std::string_view(start, length);
        pos_ = static_cast<std::size_t>(lf - buffer_) + 1;
        line_feed_ = true;
        return true;
      }
    }
  }
  const bool any = read_line(scratch);
  line = scratch;
  return any;
}

bool TextReader::rewind() {
  pos_ = end_ = ctrl_z_ = 0;
  ended_ = false;
  if (!handle_.seek_from_start(0)) {
    failed_ = true;
    ended_ = true;
    return false;
  }
  return true;
}

}  // namespace zelt
