// The /R report as it is written to standard output after the run.
#pragma once

#include <string>
#include <vector>

#include "update/change_report.h"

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
