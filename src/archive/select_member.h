// Choosing the nodediff inside an archive.  The distributed file is named
// after the archiver and the last two digits of the day number
// (NODEDIFF.Z52, NODEDIFF.A52); the member inside carries all three
// (NODEDIFF.352, or NODEDIFF.052 a hundred days on the other side).
#pragma once

#include <string_view>

#include "archive/archive_types.h"

namespace zelt {

// The member chosen, or why none was.
struct NodediffMember {
  ArchiveError error;    // NO_MEMBER or SEVERAL_MEMBERS when not exactly one fits
  ArchiveMember member;  // the one fitting member, when error.ok()
  int day = -1;          // its three digits as a number, 0 to 999
};

// Finds the one member of `listing` that is the nodediff: a regular file (a
// directory, link, comment or empty entry is passed over) whose name, with any
// path ('/' or '\') left out and compared case-blind in a-z, is `base_name`,
// a dot and three digits whose last two are the last two characters of
// `archive_extension` ("Z52" allows "352" and "052", never "353").
// `base_name` is the nodediff's name without extension ("NODEDIFF"; a trailing
// dot is ignored).  An extension that does not end in two digits fits nothing.
NodediffMember select_nodediff_member(const ArchiveListing& listing, std::string_view base_name,
                                      std::string_view archive_extension);

}  // namespace zelt
