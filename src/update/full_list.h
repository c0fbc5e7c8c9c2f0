// Installing a week's full list as the new list: the step of a pass whose
// newest week (or the start of whose catch-up) is a full list, plain or
// archived, rather than a nodediff.
#pragma once

#include "base/pass_files.h"
#include "base/run.h"

namespace zelt {

// Reads the full list `files.input_path` (the member of the archive when
// `files.input_archived`), checks it against the CRC of its header line,
// and writes it as `files.new_nodelist_path` with the discipline of a made
// list: named only once complete and on disk, with a final Ctrl-Z added
// under /Z (through NewList, update/new_list.h).  Returns true when the new
// list is in place.  A wrong CRC installs nothing and ends the run with
// EXIT_CRC_FAILURE after the values and a "CRC mismatch" box (unless another
// full list of the week is tried instead: pass_over_full_list); a list that
// cannot be read ends the step with "Error loading NodeDiff" (counted for
// /E); creating, writing and committing the new list end as a made list's
// do (NewList).
bool install_full_list(Run& run, const PassFiles& files);

}  // namespace zelt
