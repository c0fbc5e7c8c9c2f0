// ZIP, LHA, RAR and 7z archives, read from memory through libarchive, whose
// calls come from the source set by set_libarchive_source; each function
// below is NO_LIBRARY when that gives none.  Only the reader of the one
// format asked for is enabled, so that bytes of another format are refused
// rather than read as it.
#pragma once

#include <cstdint>
#include <span>

#include "archive/archive_types.h"

// Lists the members of `archive`, an archive of `format` (ZIP, LHA, RAR or
// SEVEN_ZIP), into `listing`, which is left as it was on an error: DAMAGED
// when libarchive cannot read the directory, UNSUPPORTED for another format.
ArchiveError list_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                  ArchiveListing& listing);

// Unpacks member `index` of `archive` into `sink`, at most `limit` bytes,
// reading it to its end so that libarchive checks its CRC.  DAMAGED for a
// broken archive or a CRC that differs, UNSUPPORTED for an encrypted member,
// TOO_BIG past the limit (a member that declares more fails at once),
// WRITE_FAILED when the sink refuses.
ArchiveError extract_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                     std::size_t index, MemberSink& sink, std::uint64_t limit);
