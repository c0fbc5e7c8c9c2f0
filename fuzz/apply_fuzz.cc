// Fuzzes the nodediff application with arbitrary inputs.  The first byte
// holds the switches (bit 0 /Q, bit 1 /Z, bit 2 a write budget), the next two
// the budget and the two after them the nodediff's length; the rest is the
// nodediff followed by last week's nodelist.  Checks that a run either
// writes a list made only of lines of the inputs, each ending in CR LF, or
// ends with the quick-check or write-error code leaving no list behind; and
// that the path rebuild keeps within a field and is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/memory_file.h"
#include "platform/text_reader.h"
#include "run/exit_codes.h"
#include "update/apply.h"
#include "update/path_text.h"
#include "update/test_run.h"

namespace {

std::set<std::string> lines_of(const std::string& bytes) {
  MemoryFile file(bytes);
  TextReader reader(file);
  std::set<std::string> lines;
  std::string line;
  while (reader.read_line(line)) lines.insert(line);
  return lines;
}

void check_path(const std::string& text) {
  std::string once = text;
  rebuild_path(once);
  if (once.size() > 80) std::abort();
  std::string twice = once;
  rebuild_path(twice);
  if (twice != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const long budget = data[1] << 8 | data[2];
  const std::size_t diff_size = std::min<std::size_t>(data[3] << 8 | data[4], size - 5);
  const std::string nodediff(reinterpret_cast<const char*>(data + 5), diff_size);
  const std::string previous(reinterpret_cast<const char*>(data + 5 + diff_size),
                             size - 5 - diff_size);
  check_path(nodediff.substr(0, 200));

  TestRun t;
  t.run.options.quick_crc = flags & 1;
  t.run.options.ctrl_z = (flags >> 1) & 1;
  if (flags & 4) t.disk.write_budget = budget;
  t.disk.add("NODEDIFF.130", nodediff);
  t.disk.add("NODELIST.123", previous);
  PassFiles files;
  files.previous_nodelist_path = "NODELIST.123";
  files.nodediff_path = "NODEDIFF.130";
  files.new_nodelist_path = "NODELIST.130";

  std::optional<int> code;
  bool done = false;
  code = exit_code_of([&] { done = apply_nodediff(t.run, files); });
  if (t.disk.open_handles != 0 || t.disk.uncommitted_files != 0) std::abort();
  if (t.disk.find("NODEDIFF.130")->data != nodediff) std::abort();
  if (t.disk.find("NODELIST.123")->data != previous) std::abort();
  MemoryDisk::Entry* made = t.disk.find("NODELIST.130");
  if (code) {
    if (*code != EXIT_CRC_FAILURE && *code != EXIT_WRITE_ERROR) std::abort();
    if (*code == EXIT_CRC_FAILURE && !t.run.options.quick_crc) std::abort();
    if (made != nullptr) std::abort();
    return 0;
  }
  if (!done || made == nullptr) std::abort();

  std::string out = made->data;
  if (t.run.options.ctrl_z) {
    if (out.empty() || out.back() != '\x1a') std::abort();
    out.pop_back();
  }
  const std::set<std::string> diff_lines = lines_of(nodediff);
  const std::set<std::string> prev_lines = lines_of(previous);
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t lf = out.find('\n', start);
    if (lf == std::string::npos || lf == start || out[lf - 1] != '\r') std::abort();
    const std::string line = out.substr(start, lf - 1 - start);
    if (!diff_lines.count(line) && !prev_lines.count(line)) std::abort();
    start = lf + 1;
  }
  return 0;
}
