// The first-line rule: a nodediff belongs to the list whose first line its
// own first line is.  /Q checks it before a nodediff is applied, and a pass
// that chooses its steps by itself checks it before a step runs; both
// compare the lines the same way, as below.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text_reader.h"

namespace zelt {

// The longest line the pass's plan keeps of a file's first lines; a header
// is a few dozen characters.
constexpr std::size_t kLongestLineKept = 4096;

// A first line as the rule compares it: its text without the line feed, and
// whether there was a line and whether it ended in a line feed.
struct FirstLine {
  bool has_line = false;
  bool line_feed = false;
  bool whole = true;  // false: longer than it was read with, `text` its start
  std::string text;
};

// Reads the next line of `reader` (at its start: the first line) into
// `line`, keeping at most its first `keep` bytes (whole with
// std::string::npos), so that a line of any length costs no more memory than
// that.  False at the end of the file or once a read failed (then `line` is
// no line); reader.failed() tells the two apart.
bool next_line(TextReader& reader, FirstLine& line, std::size_t keep = kLongestLineKept);

// True when the two lines are equal as the rule compares them: letters a-z
// case-blind, other bytes as they are, and the line feed counted (no line
// differs from an empty one, and a line that ends the file without its line
// feed from the same text with one).
bool same_first_line(const FirstLine& a, const FirstLine& b);

// True when both lines were kept whole, so that same_first_line tells.
bool comparable(const FirstLine& a, const FirstLine& b);

}  // namespace zelt
