// The run from start-up to the end: screen, buffers, main window, clock, the
// pass loop and the compilers.
#pragma once

#include <string>

#include "base/run.h"
#include "run/command_line.h"
#include "run/pass_steps.h"

namespace zelt {

// Runs zelt once its command line has been read into `run` and has ended
// with `end`: after a failed /D test only the box that says so (headless: its
// line) and EXIT_NO_DISK_SPACE, the help screen after a help word (EXIT_OK),
// the version after --version (EXIT_OK, nothing drawn), otherwise the
// start-up, the passes and the compilers.  Always ends through end_process:
// EXIT_OK after the last pass (EXIT_PASS_SKIPPED under /E), or the code of
// an early ending.  Once the screen is up, every ending, early or not,
// closes every file, releases the stream buffers and shuts the screen down
// before it leaves.  Memory that runs out in a pass (std::bad_alloc) ends
// the run with EXIT_NO_MEMORY, its box naming the list the pass was making.
[[noreturn]] void run_zelt(Run& run, CommandLineEnd end, const PassSteps& steps = {});

// The same for the whole command line `line`; after --check, the lists of
// line.check are checked (check_lists, to standard output and error, nothing
// drawn) and the run ends with the check's code, or with EXIT_NOT_CHECKED
// and a line on standard error when --check names no file.
[[noreturn]] void run_zelt(Run& run, const CommandLine& line, const PassSteps& steps = {});

// Releases the stream buffers of `run`; a second call does nothing.
void release_stream_buffers(Run& run);

// The pass loop over slots 1 .. pass_count.
void run_passes(Run& run, const PassSteps& steps);

// Locates and runs one nodelist compiler (see doc/weekly.md); ends the run with
// EXIT_COMPILER_FAILED, after a box that names the compiler and why, when
// its run cannot be issued.
void run_compiler(Run& run, const std::string& file_name, const std::string& status_text,
                  const std::string& not_found_text);

}  // namespace zelt
