#include "update/first_line.h"

#include "platform/dos_names.h"

namespace zelt {

bool next_line(TextReader& reader, FirstLine& line, std::size_t keep) {
  line = {};
  line.has_line = reader.read_line(line.text, keep) && !reader.failed();
  line.line_feed = reader.line_had_line_feed();
  line.whole = !reader.line_cut_short();
  if (!line.has_line) line.text.clear();
  return line.has_line;
}

bool same_first_line(const FirstLine& a, const FirstLine& b) {
  return a.has_line == b.has_line && a.line_feed == b.line_feed &&
         names_equal_case_blind(a.text, b.text);
}

bool comparable(const FirstLine& a, const FirstLine& b) { return a.whole && b.whole; }

}  // namespace zelt
