// ZIP, LHA, RAR and 7z archives, read from memory through libarchive, whose
// calls come from the source set by set_libarchive_source; each function
// below is NO_LIBRARY when that gives none.  Only the reader of the one
// format asked for is enabled, so that bytes of another format are refused
// rather than read as it.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>

#include "archive/archive_types.h"

namespace zelt {

// Lists the members of `archive`, an archive of `format` (ZIP, LHA, RAR or
// SEVEN_ZIP), into `listing`, which is left as it was on an error: DAMAGED
// when libarchive cannot read the directory, UNSUPPORTED for another format,
// OUT_OF_MEMORY when libarchive's own memory ran out.  The members are
// allocated on the listing's resource (std::bad_alloc when it cannot give
// them); libarchive allocates its own with malloc.
ArchiveError list_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                  ArchiveListing& listing);

// Unpacks member `index` of `archive` into `sink`, at most `limit` bytes,
// reading it to its end so that libarchive checks its CRC.  DAMAGED for a
// broken archive or a CRC that differs, UNSUPPORTED for an encrypted member,
// TOO_BIG past the limit (a member that declares more fails at once),
// WRITE_FAILED when the sink refuses, OUT_OF_MEMORY as above.  The output's
// buffer comes from `memory` (std::bad_alloc when it cannot give it).
ArchiveError extract_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                     std::size_t index, MemberSink& sink, std::uint64_t limit,
                                     std::pmr::memory_resource& memory);

}  // namespace zelt
