// The packing methods of ARC, unpacked from bytes in memory:
//   1, 2  stored (1 with the short header of the first ARC versions)
//   3     packed: runs of a byte coded with the marker 0x90
//   4     squeezed: runs as in 3, then Huffman coded
//   5     crunched: 12-bit LZW whose codes are placed by a hash
//   6     crunched as 5 after packing runs as in 3
//   7     crunched as 6 with a faster hash
//   8     crunched: LZW from 9 to 12 bits with table resets, after packing runs
//   9     squashed: LZW from 9 to 13 bits, no run packing
// Every read is bounds-checked: any bytes end in a result, never a crash or a
// read past the packed data, and the time taken grows with the packed and
// unpacked sizes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>

#include "archive/archive_types.h"
#include "archive/member_output.h"

namespace zelt {

// Unpacks the `n` packed bytes of a member stored with `method` into `out`.
// Returns NONE when the packed data ended cleanly (the caller still checks the
// length and CRC), DAMAGED when it is broken, UNSUPPORTED for a method outside
// 1 to 9, or the output's failure (TOO_BIG, WRITE_FAILED).  The decoders'
// tables (at most some 40 KiB) come from `memory`; throws std::bad_alloc when
// it cannot give them.
ArchiveErrorCode arc_unpack(int method, const std::uint8_t* packed, std::size_t n,
                            MemberOutput& out, std::pmr::memory_resource& memory);

}  // namespace zelt
