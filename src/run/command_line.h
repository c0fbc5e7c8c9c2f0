// Reading the argument list into RunOptions and the PassSlotTable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run.h"

// Examines every argument (without the program name) once, in order, against
// the switch table; the first match decides.  Unknown arguments are ignored.
// A help word shows the help screen and ends the run with EXIT_OK; a failed
// /D test ends it with EXIT_NO_DISK_SPACE before anything is drawn.
void parse_command_line(Run& run, const std::vector<std::string>& args);

// The /D test: returns when more than `kilobytes` KB are free in the current
// directory's file system, ends the run with EXIT_NO_DISK_SPACE otherwise.
void check_free_space(Run& run, std::int64_t kilobytes);
