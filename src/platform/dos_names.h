// File names compared the way DOS compares them: letters a-z and A-Z are the
// same, every other byte stands for itself (names_equal_case_blind, from
// text/ascii.h), and wild cards match each part of a name.  Pure functions,
// no system calls.
#pragma once

#include <string>

#include "text/ascii.h"

namespace zelt {

// True when the file name `name` (no directory) matches the DOS wild-card
// pattern `pattern` (no directory), case-blind.  Both are split at their last
// dot into a base name and an extension (no dot: empty extension) and the parts
// are matched separately: '?' matches any one character, or nothing once the
// name's part has ended; '*' matches the rest of the part, and pattern
// characters behind it in the same part are ignored.  So "NODEDIFF.*" matches
// "NODEDIFF" and "nodediff.130", and "*" alone matches only names without an
// extension.
bool dos_name_matches(const std::string& pattern, const std::string& name);

}  // namespace zelt
