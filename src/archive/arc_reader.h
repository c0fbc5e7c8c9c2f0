// ARC archives: a row of members, each a header and its packed bytes, closed
// by an end mark.  A header is the mark byte 0x1A, the packing method (0 is
// the end mark), the name (13 bytes, ended by a zero byte), the packed size
// (4 bytes, low byte first), the DOS date and time (2 bytes each), the CRC-16
// of the unpacked bytes (2 bytes) and, for every method but 1, the unpacked
// size (4 bytes).  Methods from 20 up are comments and directory entries of
// later ARC versions, listed as non-regular entries.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>

#include "archive/archive_types.h"

namespace zelt {

// Lists the members of the ARC archive `archive` into `listing` (left as it
// was on an error), allocating on the listing's resource.  Fails with
// DAMAGED when a header is cut short or missing, a member's packed bytes go
// past the end, or the end mark is missing; UNSUPPORTED for the headers of
// Acorn Spark archives (methods from 0x80 up).
ArchiveError list_arc(std::span<const std::uint8_t> archive, ArchiveListing& listing);

// Unpacks member `index` of `archive` into `sink`, at most `limit` bytes.
// Checks the unpacked size and CRC-16 against the header: DAMAGED when the
// packed data is broken or unpacks to another size, BAD_CHECKSUM when the CRC
// differs, TOO_BIG past the limit (a header that declares more fails at once),
// UNSUPPORTED for a method outside 1 to 9, WRITE_FAILED when the sink refuses.
// Allocates on `memory` (the headers, the output's buffer, the decoder's
// tables); throws std::bad_alloc when it cannot give what is asked.
ArchiveError extract_arc(std::span<const std::uint8_t> archive, std::size_t index, MemberSink& sink,
                         std::uint64_t limit, std::pmr::memory_resource& memory);

}  // namespace zelt
