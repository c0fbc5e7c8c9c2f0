// Verifying a new nodelist against the CRC in its header line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/run.h"
#include "platform/file_handle.h"

namespace zelt {

// The verification reads the file in blocks of this many bytes into a
// zero-filled buffer two bytes larger.
constexpr std::size_t kCrcBlockSize = 32767;
constexpr std::size_t kCrcBufferSize = kCrcBlockSize + 2;

// The line appended to a nodelist whose CRC is wrong (42 bytes, no line end:
// every line of a new nodelist already ends in CR LF).
inline constexpr char kImproperCrcMarker[] = ";A This NODELIST file has an improper CRC!";
constexpr std::size_t kImproperCrcMarkerSize = sizeof kImproperCrcMarker - 1;

// Reads the new nodelist at `path` back and compares the CRC-16 of
// everything after its first line (a final Ctrl-Z left out) with the number
// at the eighth byte from the end of that line.
//
// The file is read through a read-only open, so its permission bits need
// not allow writing.  The check shows its windows while it reads, and
// returns after a match with them gone.  On a mismatch it shows both
// values, appends the improper-CRC marker (under /Z in place of the final
// Ctrl-Z, which then follows the marker) when the file can be opened for
// writing, flushes it to disk, and ends the run with EXIT_CRC_FAILURE; the
// box's detail says when the marker could not be written or flushed, and
// why.  A file that cannot be
// opened or read shows kCrcReadErrorMessage (base/messages.h) and also ends
// the run with EXIT_CRC_FAILURE, the file untouched.  When the read buffer
// cannot be had the run ends with EXIT_NO_MEMORY.
void verify_new_nodelist(Run& run, const std::string& path);

// The CRC of a nodelist as the verification computes it, and the value its
// header line claims.
struct NodelistCrc {
  bool read_failed = false;
  std::uint16_t claimed = 0;
  std::uint16_t computed = 0;
  bool matches() const { return !read_failed && claimed == computed; }
};

// Reads `file` from its position to its end, as verify_new_nodelist reads a
// new list, and gives both values; shows nothing.  For checking a full list
// before it is installed.
NodelistCrc nodelist_crc(FileHandle& file);

}  // namespace zelt
