// Recognising an archive by its first bytes, never by its name: a file named
// like an archive may hold plain text or nothing at all.
#pragma once

#include <cstdint>
#include <span>

#include "archive/archive_types.h"

namespace zelt {

// The format whose signature `bytes` begin with, or NONE.  Looks at the first
// 15 bytes at most; fewer bytes than a signature needs give NONE.
//   ZIP  "PK" 3 4 (a member) or "PK" 5 6 (an empty archive)
//   ARC  0x1A, a packing method 1 to 11 or 20 to 30, and a member name of
//        printable characters ended by a zero byte within its 13 bytes
//   LHA  "-lh?-" or "-lz?-" at offset 2
//   RAR  "Rar!" 0x1A 7 0 (RAR 1.5 to 4) or "Rar!" 0x1A 7 1 0 (RAR 5)
//   7z   "7z" BC AF 27 1C
//   ARJ  0x60 0xEA and a header size of at most 2600 bytes
ArchiveFormat detect_archive_format(std::span<const std::uint8_t> bytes);

}  // namespace zelt
