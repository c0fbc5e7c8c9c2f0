// Input text streams as DOS reads them in text mode: every CR byte is
// dropped and a Ctrl-Z byte ends the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace zelt {

class TextReader {
 public:
  // Reads through `handle`, which must outlive the reader.  Until set_buffer
  // is called a small buffer of the reader's own is used.
  explicit TextReader(FileHandle& handle);

  // Gives the stream a caller-owned full buffer of `size` bytes.  The buffer
  // must outlive the reader's use of it; whatever the old buffer held is
  // dropped, so call it before the first read or right after rewind().
  void set_buffer(char* buffer, std::size_t size);

  // Reads the next line, of any length, into `line` without its line feed
  // (the string's storage is reused, so a loop allocates nothing once it has
  // seen its longest line).  Returns false when the end of the file (or a
  // Ctrl-Z) came before any byte of a line; a last line without a line feed
  // is still returned.
  bool read_line(std::string& line);

  // Reads the next line like read_line, but keeps at most its first `keep`
  // bytes (`keep` > 0); the rest of the line is read and dropped, so a line
  // of any length costs no more memory than that.  line_cut_short() says
  // whether bytes were dropped.
  bool read_line(std::string& line, std::size_t keep);

  // True when the line that the bounded read_line returned last was longer
  // than it kept.
  bool line_cut_short() const { return cut_short_; }

  // Reads the next line like read_line, but hands it over as `line`, a view
  // that stays valid until the next read or rewind: into the stream's buffer
  // when the line lies whole in it and holds no CR but one right before its
  // line feed (a nodelist's every line), so that nothing is copied; otherwise
  // into `scratch`, which then holds the line as read_line gives it.
  bool read_line_view(std::string& scratch, std::string_view& line);

  // True when the line that read_line returned last ended in a line feed;
  // false for a last line cut off by the end of the file or a Ctrl-Z.
  bool line_had_line_feed() const { return line_feed_; }

  // Goes back to the start of the file.  Returns false when the seek failed.
  bool rewind();

  // True once a read of the handle has failed (the stream then reads as
  // ended).
  bool failed() const { return failed_; }

 private:
  bool fill();

  FileHandle& handle_;
  char own_buffer_[512];
  char* buffer_ = own_buffer_;
  std::size_t size_ = sizeof own_buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t ctrl_z_ = 0;  // offset of the buffer's first Ctrl-Z, end_ when it has none
  bool ended_ = false;      // end of file or Ctrl-Z seen
  bool line_feed_ = false;  // the last line read ended in a line feed
  bool cut_short_ = false;  // the last bounded line read was longer than it kept
  bool failed_ = false;
};

}  // namespace zelt
