// Turning a pass's slot into the files and day numbers of its steps.
#pragma once

#include "base/pass_files.h"
#include "base/run.h"

namespace zelt {

// Plans the pass of slot `slot` (1-10): reads its directories once, decides
// its steps (see update/pass_plan.h) and begins the first as begin_step
// does, `files` holding it and its plan.  Returns false when that step is
// skipped after its box.  Ends the run with EXIT_NO_NODEDIFF when no usable
// nodediff or full list is found.  The paths in `files` are spelt as the
// directories hold them, or as resolved for a file still to be made; only
// the copies shown are upper-cased.
bool begin_pass(Run& run, int slot, PassFiles& files);

// Begins a step: the main window comes up and the step's own names are
// shown; then the step is skipped after an error box when it cannot run (a
// week the pass cannot reach, a name that outgrew its field, or a new list
// that already exists), and the result is false; otherwise true.
bool begin_step(Run& run, const PassFiles& files);

}  // namespace zelt
