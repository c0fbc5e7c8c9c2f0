// The ways the run ends early.  Each does its clean-up and then leaves
// through end_process; none returns.
#pragma once

#include <cstddef>
#include <string>

#include "base/exit_codes.h"
#include "base/run.h"

// Closes every open file, releases the stream buffers, closes the top window,
// shuts the screen down and ends the run with `code`.
[[noreturn]] void fatal_exit(Run& run, ExitCode code);

// A write to the new nodelist failed: shows the disk-write-error box (siren,
// key wait; `detail` names the file for a run without a terminal), closes that box and the status
// window beneath it, drops the latest status window, closes every file (the unfinished nodelist is
// removed), releases the stream buffers, shuts the screen down and ends the
// run with EXIT_WRITE_ERROR.
[[noreturn]] void end_on_write_error(Run& run, const std::string& detail = {});

// Allocates `size` bytes or ends the run: error box "MEMORY ALLOCATION
// ERROR", screen shut down, EXIT_NO_MEMORY.
char* alloc_or_exit(Run& run, std::size_t size);

// Releases both stream buffers once; a second call does nothing.
void release_stream_buffers(Run& run);
