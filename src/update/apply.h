// Applying this week's nodediff to last week's nodelist.
#pragma once

#include "base/pass_files.h"
#include "base/run.h"

namespace zelt {

// Opens the pass's files, runs the quick check under /Q, applies the
// nodediff's commands and writes the new nodelist (Ctrl-Z under /Z).
// Returns true when the new nodelist is in place and every file is closed;
// false when the pass ended early after an error box.  Ends the run on a
// failed quick check (EXIT_CRC_FAILURE) or a failed write (EXIT_WRITE_ERROR).
//
// The new nodelist is written through NewList (update/new_list.h): it
// appears under its name only once it is complete and on disk.  Every early
// ending (an input that cannot be read, the quick check, a write error)
// leaves no file under that name, and the two inputs are only ever read
// (opened read-only, so that a read-only file, directory or mount serves).
// An archived nodediff is unpacked into memory first; a failed unpacking
// ends the pass like a nodediff that cannot be read.
bool apply_nodediff(Run& run, const PassFiles& files);

// Deletes the previous nodelist and the nodediff (an archived one's archive,
// nothing else).  A file that stays (read-only, or the system refused) is
// told in a kOldFileKept box naming it and why, and the run goes on with its
// exit code as it was: the week's list is in place.  A file already gone is
// passed over silently.  The pass's plan, when the files have one, forgets
// them.
void erase_used_files(Run& run, const PassFiles& files);

}  // namespace zelt
