// The run from start-up to the end: screen, buffers, main window, clock, the
// pass loop and the compilers.
#pragma once

#include <string>
#include <vector>

#include "base/run.h"
#include "run/pass_steps.h"

// Runs zelt with `args` (without the program name).  Always ends through
// end_process: EXIT_OK after the last pass, or the code of an early ending.
[[noreturn]] void run_zelt(Run& run, const std::vector<std::string>& args, PassSteps& steps);

// The pass loop over slots 1 .. pass_count.
void run_passes(Run& run, PassSteps& steps);

// Locates and runs one nodelist compiler (see the README); ends the run with
// EXIT_COMPILER_FAILED when its run cannot be issued.
void run_compiler(Run& run, const std::string& file_name, const std::string& status_text,
                  const std::string& not_found_text);
