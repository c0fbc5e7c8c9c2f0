// Fuzzes the command-line parser with arbitrary argument lists: the input is
// split at NUL bytes into arguments.  Checks the records' invariants after
// every parse: pass_count within 1-10, no field empty, and one of the three
// ways the reading ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "testing/memory_disk.h"

using namespace zelt;  // a program of its own, driving the code of zelt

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

  MemoryDisk disk;  // only its free space is read
  disk.free = free;
  const CommandLine line = parse_command_line(args, disk);
  if (line.end != CommandLineEnd::READ_ALL && line.end != CommandLineEnd::SHOW_HELP &&
      line.end != CommandLineEnd::NO_DISK_SPACE) {
    std::abort();
  }
  if (line.slots.pass_count < 1 || line.slots.pass_count > kSlotCount) std::abort();
  for (auto* fields :
       {&line.slots.input_nodelist, &line.slots.input_nodediff, &line.slots.output_nodelist}) {
    for (const std::string& f : *fields) {
      if (f.empty()) std::abort();
    }
  }
  return 0;
}
