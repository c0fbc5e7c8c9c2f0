#include "platform/dos_names.h"

#include <string_view>

#include "platform/dos_text.h"

namespace {

// Splits at the last dot: the part before it and the part after it.
void split_at_last_dot(std::string_view text, std::string_view& base, std::string_view& ext) {
  std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    base = text;
    ext = {};
  } else {
    base = text.substr(0, dot);
    ext = text.substr(dot + 1);
  }
}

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

bool names_equal_case_blind(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_a_z(a[i]) != fold_a_z(b[i])) return false;
  }
  return true;
}

bool dos_name_matches(const std::string& pattern, const std::string& name) {
  std::string_view pattern_base, pattern_ext, name_base, name_ext;
  split_at_last_dot(pattern, pattern_base, pattern_ext);
  split_at_last_dot(name, name_base, name_ext);
  return part_matches(pattern_base, name_base) && part_matches(pattern_ext, name_ext);
}
