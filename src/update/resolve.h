// Turning a pass's slot into its three files and day numbers.
#pragma once

#include <string>

#include "base/pass_files.h"
#include "base/run.h"

// Resolves slot `slot` (1-10) of the pass table into `files` and shows the
// names.  Returns false when the new nodelist already exists (the pass is
// skipped after an error box).  Ends the run with EXIT_NO_NODEDIFF when no
// usable nodediff is found.  When last week's list does not exist, the pass
// starts from the newest earlier list that the nodediffs in between lead
// from (find_chain_start), if there is one.  The paths in `files` keep the
// case in which they were resolved; only the copies shown are upper-cased.
bool resolve_pass_files(Run& run, int slot, PassFiles& files);

// Begins a later step of the pass (see following_week) as a pass begins:
// the main window comes up, and the step is skipped after an error box when
// its new list already exists or a name outgrew its field; otherwise its
// names are shown and the result is true.
bool begin_step(Run& run, const PassFiles& files);

// The day number of this week's nodediff: searches the directory with
// `pattern` and takes the last entry, in directory order, whose extension is
// exactly three digits.  Only when no match has such an extension, the
// matches whose extension is one character and two digits are read as
// archives, and the last usable one (see archived_nodediff_day) gives the
// day.  The entry's name goes to `entry`, and whether it is an archive to
// `archived`, when those are not null.  Ends the run (error box,
// EXIT_NO_NODEDIFF) when nothing matches ("ERROR Finding NodeDiff") or no
// match gives a day number ("Unable to locate a valid NodeDiff!").
int find_new_day(Run& run, const std::string& pattern, std::string* entry,
                 bool* archived = nullptr);
