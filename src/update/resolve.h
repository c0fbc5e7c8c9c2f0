// Turning a pass's slot into its three files and day numbers.
#pragma once

#include "run/run_context.h"
#include "update/pass_files.h"

// Resolves slot `slot` (1-10) of the pass table into `files` and shows the
// names.  Returns false when the new nodelist already exists (the pass is
// skipped after an error box).  Ends the run with EXIT_NO_NODEDIFF when no
// usable nodediff is found.
bool resolve_pass_files(Run& run, int slot, PassFiles& files);
