#include "archive/select_member.h"

#include <string>

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_case_blind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The member's name with its path left out.
std::string_view last_component(std::string_view name) {
  std::size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The day number when `name` is `base`, a dot and three digits ending in
// `last_two`; -1 otherwise.
int day_of(std::string_view name, std::string_view base, std::string_view last_two) {
  if (name.size() != base.size() + 4) return -1;
  if (!equal_case_blind(name.substr(0, base.size()), base) || name[base.size()] != '.') return -1;
  std::string_view digits = name.substr(base.size() + 1);
  if (!is_digit(digits[0]) || digits.substr(1) != last_two) return -1;
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

}  // namespace

NodediffMember select_nodediff_member(const ArchiveListing& listing, std::string_view base_name,
                                      std::string_view archive_extension) {
  NodediffMember chosen;
  // The chosen member's name is kept on the listing's resource.
  chosen.member = ArchiveMember(listing.members.get_allocator());
  if (!base_name.empty() && base_name.back() == '.') base_name.remove_suffix(1);
  std::string_view last_two = archive_extension.size() < 2
                                  ? std::string_view()
                                  : archive_extension.substr(archive_extension.size() - 2);
  if (last_two.size() != 2 || !is_digit(last_two[0]) || !is_digit(last_two[1])) {
    chosen.error = {ArchiveErrorCode::NO_MEMBER, "the archive's extension " +
                                                     std::string(archive_extension) +
                                                     " does not end in two digits"};
    return chosen;
  }
  // The names that fit, for the messages: "NODEDIFF.?52".
  const std::string wanted = std::string(base_name) + ".?" + std::string(last_two);
  int found = 0;
  for (const ArchiveMember& m : listing.members) {
    if (!m.regular || (m.size_known && m.size == 0)) continue;
    int day = day_of(last_component(m.name), base_name, last_two);
    if (day < 0) continue;
    if (++found == 1) {
      chosen.member = m;
      chosen.day = day;
    }
  }
  if (found == 1) return chosen;
  chosen.member = {};
  chosen.day = -1;
  if (found == 0) {
    chosen.error = {ArchiveErrorCode::NO_MEMBER, "the archive holds no " + wanted};
  } else {
    chosen.error = {ArchiveErrorCode::SEVERAL_MEMBERS,
                    "the archive holds " + std::to_string(found) + " files named " + wanted};
  }
  return chosen;
}
