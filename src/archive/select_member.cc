#include "archive/select_member.h"

#include <string>

#include "text/ascii.h"
#include "text/path_parts.h"

namespace zelt {

namespace {

// The day number when `name` is `base`, a dot and three digits ending in
// `last_two`; -1 otherwise.
int day_of(std::string_view name, std::string_view base, std::string_view last_two) {
  if (name.size() != base.size() + 4) return -1;
  if (!names_equal_case_blind(name.substr(0, base.size()), base) || name[base.size()] != '.') {
    return -1;
  }
  const std::string_view digits = name.substr(base.size() + 1);
  const std::optional<int> day = three_digits(digits);
  return day && digits.substr(1) == last_two ? *day : -1;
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
    int day = day_of(name_part(m.name), base_name, last_two);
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

}  // namespace zelt
