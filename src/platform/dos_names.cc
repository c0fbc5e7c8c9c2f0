#include "platform/dos_names.h"

#include <string_view>

#include "text/ascii.h"
#include "text/path_parts.h"

namespace zelt {

namespace {

// Matches one part as DOS does with its blank-padded fields: every pattern
// position stands for one name position, a name position past the name's end
// being a blank that only '?' (or a '*' before it) accepts.
bool part_matches(std::string_view pattern, std::string_view name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') return true;
    if (i >= name.size()) {
      if (p != '?') return false;
      continue;
    }
    if (p != '?' && fold_a_z(p) != fold_a_z(name[i])) return false;
  }
  return name.size() <= pattern.size();
}

}  // namespace

bool dos_name_matches(const std::string& pattern, const std::string& name) {
  const DotSplit p = split_at_last_dot(pattern);
  const DotSplit n = split_at_last_dot(name);
  return part_matches(p.stem, n.stem) && part_matches(p.extension, n.extension);
}

}  // namespace zelt
