// A byte-by-byte model of how a DOS text stream reads a file, for checking
// the program's line reader against: the file ends at its first Ctrl-Z, CRs
// are dropped, a line feed ends a line, and a last piece without one is a
// line when anything of it is left.
#pragma once

#include <string>
#include <vector>

namespace zelt {

inline std::vector<std::string> model_text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace zelt
