// Nodediffs (and full lists) that arrive packed: NODEDIFF.Z52, NODEDIFF.A52
// and the like, named after the archiver and the last two digits of the day
// number, or a 7z named with a digit (NODEDIFF.752).  Such an archive is
// usable when its first bytes are of a known format and it holds exactly one
// member that is the file of a day with those two digits.  The member is
// unpacked into memory and read from there: nothing is written beside the
// archive, so a directory that may only be read serves as well.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_types.h"
#include "base/pass_files.h"
#include "base/run.h"
#include "platform/file_handle.h"

// The largest archive file read into memory: the size limit of a member.  A
// larger file is no usable archive.  At most one archive file and one
// member are in memory for unpacking at a time (128 MiB at the limit), and
// a pass keeps at most kMaxKeptMemberBytes of unpacked members.
constexpr std::uint64_t kMaxArchiveBytes = kMaxMemberBytes;

// True when the extension of the file name `name` (after its last dot) may
// be an archive's: one character and two decimal digits ("Z52", "a52").
bool archive_extension(const std::string& name);

// Reads the file `path` into `bytes` through the run's file system, in one
// buffer sized from the file where its size can be told.  False when it
// cannot be opened or read, or is larger than `limit` bytes.
bool read_whole_file(Run& run, const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::uint64_t limit = kMaxArchiveBytes);

// The member of day `files.new_day` of the archive `files.nodediff_path`
// (its stem the member's name), as a read-only in-memory file at its start:
// the one the pass's plan kept, or unpacked afresh.  Null when the archive
// is no longer usable or holds another day, or the unpacking fails (a wrong
// checksum, a member over the size limit); `why` then says why.
std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files,
                                            std::string* why = nullptr);

// The same member's bytes; null on the failures above.
std::shared_ptr<const std::vector<std::uint8_t>> unpack_member(Run& run, const PassFiles& files,
                                                               std::string* why = nullptr);
