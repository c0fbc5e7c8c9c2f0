// The /R report as it is written to standard output after the run.
#pragma once

#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "update/change_report.h"

namespace zelt {

// The mark that begins the text report's line of an entry: '+' added, '-'
// removed, '~' changed.
char change_mark(Change change);

// The sections as text, one after another with an empty line between:
//   # NODELIST.352, day 352: <the new list's header line>
//   # 1 added, 1 removed, 1 changed
//   - 99:1/3 Old_Mill_BBS, Testville_XX, Cid_Demo
//   ~ 99:1/4 flags: IBN -> CM,IBN
//   + 99:2/3 Night_Owl_BBS, Lakeside_XX, Gus_Invented
// An added or removed entry shows its name, location and sysop, and its
// status keyword in parentheses when it has one ("(Down)"); a changed entry
// each field that differs, old -> new, separated by "; " (an empty field is
// shown as "(none)").  Every entry line begins with "+ ", "- " or "~ " and
// the address; the other lines begin with "# ".
std::string report_text(const std::vector<WeekSection>& sections);

// The same as JSON lines: per week one object {"list", "day", "header",
// "added", "removed", "changed"}, then one object per entry {"list", "day",
// "change" ("added", "removed", "changed"), "address", "zone", "net",
// "node", and the entry's fields "status" … "flags"}, a changed entry's
// fields being those of the new line and "changes" an object of the fields
// that differ, each {"old", "new"}.  Bytes above 127 are read as code page
// 437 and written as UTF-8.
std::string report_json(const std::vector<WeekSection>& sections);

// Writes the report of `sections` (report_json under `json`, else
// report_text) to standard output, after the run has ended with `code`;
// nothing when there is no section.  A report that cannot be written whole
// (a full disk, standard output closed) is said in a line on standard error,
// "zelt: Unable to write the report (standard output: No space left on
// device)", and a run that ended with EXIT_OK ends with EXIT_OUTPUT_LOST
// instead; any other code stays.  A reader that has gone (EPIPE: `zelt /R |
// head -3`) took what it wanted: nothing is said and the code stays.
// Returns the code the run ends with.
ExitCode write_report(const std::vector<WeekSection>& sections, bool json, ExitCode code);

}  // namespace zelt
