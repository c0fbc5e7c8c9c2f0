// Fuzzes the nodediff application: an arbitrary nodediff against an arbitrary
// previous nodelist, through apply_nodediff, the text streams and the stream
// buffers, onto an in-memory disk that can refuse writes or fail reads.
//
// Input: byte 0 holds the switches and faults (bit 0 /Q, bit 1 /Z, bit 2 a
// write budget, bit 3 the nodediff's reads fail, bit 4 the previous
// nodelist's reads fail), bytes 1-2 the budget or the byte after which reads
// fail, bytes 3-4 the nodediff's length; the nodediff follows, then the
// previous nodelist.
//
// The result is checked against a plain model of the commands written here:
// the new nodelist exists only when the pass succeeded, and then holds
// exactly the model's lines, each ending in CR LF, Ctrl-Z behind them under
// /Z; a failed quick check ends with 7, a short write with 4, a failed read
// abandons the pass; no file stays open and no unfinished file remains.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/pass_files.h"
#include "testing/test_run.h"
#include "testing/text_model.h"
#include "update/apply.h"
#include "update/change_report.h"
#include "update/report_output.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// True when the first line of `bytes` ends in a line feed (before any
// Ctrl-Z): the quick check compares the line feeds too.
bool first_line_has_line_feed(const std::string& bytes) {
  for (char c : bytes) {
    if (c == '\x1a') return false;
    if (c == '\n') return true;
  }
  return false;
}

// The count behind a command letter, as a number of lines: anything beyond
// the input's length means "to its end", so large values are clamped.
long long model_count(const std::string& line) {
  std::size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' ||
                             line[i] == '\n' || line[i] == '\v' || line[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  long long value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > 1000000000) value = 1000000000;
  }
  return negative ? -value : value;
}

struct Model {
  std::vector<std::string> out;
  long long requested = 0;   // lines asked for by A and C commands
  std::size_t consumed = 0;  // lines of the previous list read by C and D commands
};

Model run_model(const std::vector<std::string>& diff, const std::vector<std::string>& prev) {
  Model m;
  std::size_t d = 0, p = 0;
  while (d < diff.size()) {
    const std::string& line = diff[d++];
    char command = line.empty() ? '\0' : line[0];
    if (command != 'A' && command != 'C' && command != 'D') continue;
    long long count = model_count(line);
    if (count <= 0) continue;
    if (command != 'D') m.requested += count;
    for (long long i = 0; i < count; ++i) {
      if (command == 'A') {
        if (d >= diff.size()) break;
        m.out.push_back(diff[d++]);
      } else {
        if (p >= prev.size()) break;
        if (command == 'C') m.out.push_back(prev[p]);
        ++p;
      }
    }
  }
  m.consumed = p;
  return m;
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// An invariant that must hold; a breach is reported with its line and ends
// the run as a finding.
#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const long fault_at = data[1] | data[2] << 8;
  const std::size_t rest = size - 5;
  const std::size_t diff_size = (data[3] | data[4] << 8) % (rest + 1);
  const std::string diff_bytes(reinterpret_cast<const char*>(data) + 5, diff_size);
  const std::string prev_bytes(reinterpret_cast<const char*>(data) + 5 + diff_size,
                               rest - diff_size);
  const bool quick = flags & 1, ctrl_z = flags & 2, budget = flags & 4;
  const bool diff_reads_fail = flags & 8, prev_reads_fail = flags & 16;
  const bool report = flags & 32;

  TestRun t({.stream_buffers = true});
  MemoryDisk& disk = t.disk;
  disk.add("NODEDIFF.130", diff_bytes).fail_reads_after = diff_reads_fail ? fault_at : -1;
  disk.add("NODELIST.123", prev_bytes).fail_reads_after = prev_reads_fail ? fault_at : -1;
  if (budget) disk.write_budget = fault_at;
  t.run.options.quick_crc = quick;
  t.run.options.ctrl_z = ctrl_z;
  PassFiles files{"NODELIST.123", "NODEDIFF.130", "NODELIST.130", 130, 123};
  ChangeReport made_report;
  if (report) t.run.report = &made_report;

  bool applied = false;
  const std::optional<int> ended = exit_code_of([&] { applied = apply_nodediff(t.run, files); });
  const int code = ended.value_or(-1);  // -1: apply_nodediff returned

  // Nothing stays open and no unfinished file is left, whatever happened.
  require(disk.open_handles == 0);
  require(disk.uncommitted_files == 0);
  require(disk.entries.size() == (applied ? 3u : 2u));
  require(disk.bytes("NODEDIFF.130") == diff_bytes && disk.bytes("NODELIST.123") == prev_bytes);

  const std::vector<std::string> diff = model_text_lines(diff_bytes);
  const std::vector<std::string> prev = model_text_lines(prev_bytes);
  const bool reads_fail = diff_reads_fail || prev_reads_fail;
  if (quick && !reads_fail) {
    // An input without any line differs from one whose first line is empty.
    bool same = diff.empty() == prev.empty() &&
                first_line_has_line_feed(diff_bytes) == first_line_has_line_feed(prev_bytes) &&
                same_folded(diff.empty() ? "" : diff[0], prev.empty() ? "" : prev[0]);
    if (!same) {
      require(code == EXIT_CRC_FAILURE);
      return 0;
    }
  }
  require(code == -1 || code == EXIT_WRITE_ERROR || (quick && code == EXIT_CRC_FAILURE));
  const Model model = run_model(diff, prev);
  std::string lines_only;
  for (const std::string& line : model.out) lines_only += line + "\r\n";
  // The Ctrl-Z of /Z is not needed for a complete list: one that fits the
  // budget only without it is committed without it.
  const bool room_for_ctrl_z = !budget || static_cast<long>(lines_only.size()) < fault_at;
  const std::string expected = lines_only + (ctrl_z && room_for_ctrl_z ? "\x1a" : "");
  // Without read faults a budget fails the run exactly when the lines do
  // not fit into it.
  if (budget && !reads_fail) {
    require((code == EXIT_WRITE_ERROR) == (static_cast<long>(lines_only.size()) > fault_at));
  }
  if (!applied) {
    // A pass that ends without a list has met a fault: a failed read or a
    // short write, never a well-formed input alone.
    require(reads_fail || (budget && code == EXIT_WRITE_ERROR));
    return 0;
  }

  require(disk.entries.back().path == "NODELIST.130");
  const std::string& written = disk.entries.back().data;
  require(written == expected);
  if (budget) require(static_cast<long>(written.size()) <= fault_at);

  // The invariants the model implies, stated on their own.
  std::size_t body = lines_only.size();
  long long lines = 0;
  for (std::size_t i = 0; i < body; ++i) {
    if (written[i] == '\n') {
      require(i > 0 && written[i - 1] == '\r');
      ++lines;
    }
    if (written[i] == '\r') require(i + 1 < body && written[i + 1] == '\n');
    require(written[i] != '\x1a');
  }
  require(body == 0 || written[body - 1] == '\n');
  require(lines <= model.requested);

  // /R: the entries recorded beside the command loop are those of comparing
  // the lines of the previous list it read with the new list whole.
  if (report) {
    made_report.end_week();
    std::string read_part;
    for (std::size_t i = 0; i < model.consumed; ++i) read_part += prev[i] + "\n";
    disk.add("READ.123", read_part);
    ChangeReport whole_report;
    t.run.report = &whole_report;
    require(report_installed_list(t.run, "READ.123", "NODELIST.130", 130));
    whole_report.end_week();
    require(made_report.sections().size() == 1 && whole_report.sections().size() == 1);
    const WeekSection& a = made_report.sections()[0];
    const WeekSection& b = whole_report.sections()[0];
    require(a.added == b.added && a.removed == b.removed && a.changed == b.changed);
    require(a.header == b.header);
    std::vector<std::string> made_entries, whole_entries;
    for (const ReportEntry& e : a.entries) {
      made_entries.push_back(change_mark(e.change) + address_text(e.address) + '\n' +
                             std::string(e.old_line) + '\n' + std::string(e.new_line));
    }
    for (const ReportEntry& e : b.entries) {
      whole_entries.push_back(change_mark(e.change) + address_text(e.address) + '\n' +
                              std::string(e.old_line) + '\n' + std::string(e.new_line));
    }
    std::sort(made_entries.begin(), made_entries.end());
    std::sort(whole_entries.begin(), whole_entries.end());
    require(made_entries == whole_entries);
  }
  return 0;
}
