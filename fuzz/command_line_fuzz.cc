// Fuzzes the command-line parser with arbitrary argument lists: the input is
// split at NUL bytes into arguments.  Checks the records' invariants after
// every parse: pass_count within 1-10, no field empty, and an
// ending only with the help or free-space codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "run/command_line.h"
#include "testing/test_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t free = 0;
  for (int i = 0; i < 8; ++i) free = free << 8 | data[i];
  std::vector<std::string> args(1);
  for (std::size_t i = 8; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }

  TestRun t;
  t.disk.free = free;
  Run& run = t.run;
  if (std::optional<int> code = exit_code_of([&] { parse_command_line(run, args); })) {
    if (*code != EXIT_OK && *code != EXIT_NO_DISK_SPACE) std::abort();
    if (*code == EXIT_NO_DISK_SPACE && !t.screens.calls.empty()) std::abort();
  }
  if (run.slots.pass_count < 1 || run.slots.pass_count > kSlotCount) std::abort();
  for (auto* fields :
       {&run.slots.input_nodelist, &run.slots.input_nodediff, &run.slots.output_nodelist}) {
    for (const std::string& f : *fields) {
      if (f.empty()) std::abort();
    }
  }
  return 0;
}
