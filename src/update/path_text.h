// The texts of one pass's file names: taking a path field apart, turning the
// three path fields of a slot into name prefixes and a search pattern, and
// day numbers as extensions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/run_options.h"

namespace zelt {

// The longest path the program keeps: what a path field holds.
constexpr std::size_t kMaxPathChars = kPathFieldChars;

// Splits `path` into drive, directory, base name and extension and joins them
// again, DOS style: leading spaces dropped, at most 80 characters considered,
// the directory cut to 65 characters, the base name to 8 and the extension
// (dot included) to 4.  A path whose parts fit comes back unchanged.
void rebuild_path(std::string& path);

// A nodelist field (input or output) as the prefix to which the day digits
// are appended: "NODELIST." when not given, the rebuilt field when it holds a
// dot anywhere, otherwise the field with "." appended.
std::string resolve_nodelist_field(const std::string& field);

// The nodediff field resolved into its directory-search pattern and, for the
// two forms that have one, its base (the nodediff's path without the day
// digits).
struct NodediffField {
  std::string pattern;
  // True when the base follows from the entry the search chooses (a given
  // field with a dot); `base` is then empty.
  bool base_from_entry = false;
  std::string base;
};

// Not given: pattern "NODEDIFF.*", base "NODEDIFF.".  Given without a dot:
// base = field + ".", pattern = base + "*".  Given with a dot: pattern = the
// rebuilt field, no wild card added, base_from_entry set: the pass names a
// nodediff by the entry its search finds.
NodediffField resolve_nodediff_field(const std::string& field);

// The day number of a file's name (a directory entry, an archive member):
// the value of its extension (the text after the last dot) when that is
// exactly three decimal digits, else nullopt.
std::optional<int> day_from_entry(std::string_view name);

// Three digits with leading zeros: 7 -> "007".  `day` is 0-999.
std::string day_text(int day);

}  // namespace zelt
