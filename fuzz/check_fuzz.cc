// Fuzzes the check of a list: arbitrary bytes as a nodelist, checked whole
// by check_list and again by a ListChecker fed in pieces of the size byte 0
// gives (1 to 256).  Both must find the same problems and summary, whatever
// the pieces; the computed CRC must be crc_as_crlf's; the problems must come
// in file order, on lines the list has (or the one after its last, for what
// follows a Ctrl-Z), with texts of printable ASCII; the counts must be those
// of the problems.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "check/list_check.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

class Collected : public ProblemSink {
 public:
  void problem(const Problem& found) override { problems.push_back(found); }
  std::vector<Problem> problems;
};

bool same(const std::vector<Problem>& a, const std::vector<Problem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].line != b[i].line || a[i].code != b[i].code || a[i].text != b[i].text) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0];
  const std::span<const std::uint8_t> list(data + 1, size - 1);
  if (not_a_list(list)) return 0;
  const int name_day = 1 + data[0] % 366;

  Collected whole;
  const ListSummary summary = check_list(list, name_day, whole);
  Collected pieces;
  ListChecker checker(name_day, pieces);
  for (std::size_t at = 0; at < list.size(); at += piece) {
    checker.feed(list.subspan(at, std::min(piece, list.size() - at)));
  }
  const ListSummary fed = checker.finish();

  if (!same(whole.problems, pieces.problems)) std::abort();
  if (fed.lines != summary.lines || fed.entries != summary.entries ||
      fed.errors != summary.errors || fed.warnings != summary.warnings ||
      fed.notes != summary.notes || fed.header_crc != summary.header_crc ||
      fed.computed_crc != summary.computed_crc) {
    std::abort();
  }
  if (summary.computed_crc != crc_as_crlf(list)) std::abort();
  std::size_t counts[3] = {0, 0, 0};
  std::size_t last_line = 1;
  std::size_t lines_in_bytes = 1;
  for (std::uint8_t b : list) lines_in_bytes += b == '\n';
  for (const Problem& p : whole.problems) {
    if (p.line < last_line || p.line < 1 || p.line > lines_in_bytes) std::abort();
    last_line = p.line;
    for (char c : p.text) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
        std::abort();
      }
    }
    ++counts[static_cast<int>(problem_class(p.code).severity)];
  }
  if (counts[0] != summary.errors || counts[1] != summary.warnings || counts[2] != summary.notes) {
    std::abort();
  }
  return 0;
}
