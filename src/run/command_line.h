// Reading the argument list into RunOptions and the PassSlotTable.  It runs
// first, before the run's console and the Run record exist, so that both are
// made with the options complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run_options.h"
#include "check/check_files.h"
#include "platform/file_system.h"

namespace zelt {

// How reading the arguments ended.
enum class CommandLineEnd {
  READ_ALL,       // every argument was read: the passes run
  SHOW_HELP,      // a help word: the help screen, then EXIT_OK
  SHOW_VERSION,   // --version: the version on standard output, then EXIT_OK
  NO_DISK_SPACE,  // the /D test failed: EXIT_NO_DISK_SPACE before anything is drawn
  CHECK_LISTS,    // --check: the lists checked (check/check_files.h), nothing drawn
};

// What the command line asked for.
struct CommandLine {
  RunOptions options;
  PassSlotTable slots;
  CommandLineEnd end = CommandLineEnd::READ_ALL;
  CheckRequest check;  // after --check: its options and files
};

// Examines every argument (without the program name) once, in order, against
// the switch table; the first match decides.  Unknown arguments are ignored.
// Reading stops at a help word (/?, -?, ?, HELP, --help, -h), at --version
// and at a /D test that fails (free space as `files` reports it); what the
// arguments before them set is kept.  --check takes every argument after
// it: --quiet and --json set its modes, "--" makes every later argument a
// file, and every other argument is a file to check.
CommandLine parse_command_line(const std::vector<std::string>& args, FileSystem& files);

// The /D test: true when more than `kilobytes` KB are free in the current
// directory's file system (always for a negative number).
bool enough_free_space(FileSystem& files, std::int64_t kilobytes);

}  // namespace zelt
