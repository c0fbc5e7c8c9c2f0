// Reading a nodediff out of an archive held in memory.  The caller reads the
// archive file, asks find_nodediff_in_archive whether it is usable, and later
// unpacks the member with extract_member into a sink that writes it out.
// Every function here returns its errors as values; none throws (a failed
// allocation is OUT_OF_MEMORY).  No function makes a system call.  Their
// memory comes from the resource handed in (a listing's own, or `memory`),
// so that a caller can make it fail; libarchive takes its own with malloc,
// and one of its allocations that fails is OUT_OF_MEMORY too.
//
// Formats read: ARC (methods 1 to 9, by this module's own decoder), ZIP, LHA,
// RAR and 7z (through libarchive).  ARJ is recognised but not read.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>
#include <string_view>

#include "archive/archive_types.h"
#include "archive/detect.h"
#include "archive/select_member.h"

namespace zelt {

// Recognises the format of `archive` from its first bytes and lists its
// members into `listing`; on an error the listing names the format found and
// holds no members.  NOT_AN_ARCHIVE for unknown bytes, UNSUPPORTED for ARJ,
// DAMAGED when the directory cannot be read.  Allocates on the listing's
// resource.
ArchiveError list_archive(std::span<const std::uint8_t> archive, ArchiveListing& listing);

// Unpacks `member` (from the listing of `archive`, whose format is `format`)
// into `sink`, at most `limit` bytes, checking its CRC.  The sink's bytes are
// good only when this returns no error.  DAMAGED or BAD_CHECKSUM for broken
// data, TOO_BIG past the limit (found while unpacking, before any byte beyond
// it is passed on), UNSUPPORTED for a packing method or encryption not read,
// WRITE_FAILED when the sink refuses.  Allocates on `memory`.
ArchiveError extract_member(std::span<const std::uint8_t> archive, ArchiveFormat format,
                            const ArchiveMember& member, MemberSink& sink,
                            std::pmr::memory_resource& memory,
                            std::uint64_t limit = kMaxMemberBytes);

// An archive that holds this week's nodediff, or why it is not usable.
struct NodediffInArchive {
  explicit NodediffInArchive(std::pmr::memory_resource* memory) : member(memory) {}

  ArchiveError error;                          // NONE when the archive is usable
  ArchiveFormat format = ArchiveFormat::NONE;  // as recognised (also on most errors)
  ArchiveMember member;                        // the nodediff member, when usable
  int day = -1;                                // the member's day number, when usable
};

// Whether `archive`, a file named `base_name` + "." + `archive_extension`,
// is usable as the nodediff: recognised, its directory readable, and exactly
// one member fitting (see select_nodediff_member).  Unpacks nothing.
// Allocates on `memory`, the member's name included.
NodediffInArchive find_nodediff_in_archive(std::span<const std::uint8_t> archive,
                                           std::string_view base_name,
                                           std::string_view archive_extension,
                                           std::pmr::memory_resource& memory);

}  // namespace zelt
