// Nodediffs that arrive packed: NODEDIFF.Z52, NODEDIFF.A52 and the like,
// named after the archiver and the last two digits of the day number.  Such
// an archive is usable when its first bytes are of a known format and it
// holds exactly one member that is the nodediff of a day with those two
// digits; the member is unpacked into a scratch file beside the archive,
// which is the nodediff the pass reads.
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
// larger file is no usable archive.
constexpr std::uint64_t kMaxArchiveBytes = kMaxMemberBytes;

// True when the extension of the file name `name` (after its last dot) may
// be an archive's: one character and two decimal digits ("Z52", "a52").
bool archive_extension(const std::string& name);

// Reads the file `path` into `bytes` through the run's file system.  False
// when it cannot be opened or read, or is larger than `limit` bytes.
bool read_whole_file(Run& run, const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::uint64_t limit = kMaxArchiveBytes);

// The day number of the nodediff that the archive file `path` holds, when
// it is usable: readable, recognised from its first bytes, and exactly one
// member fitting its name (see find_nodediff_in_archive).  Unpacks nothing.
std::optional<int> archived_nodediff_day(Run& run, const std::string& path);

// Unpacks the nodediff of day `files.new_day` from the archive
// `files.nodediff_path` into a scratch file beside it (see
// FileSystem::create_temporary) and returns that file, at its start.  Null
// when the archive is no longer usable or holds another day, the scratch
// file cannot be made, or the unpacking fails (a wrong checksum, a member
// over the size limit, the disk full); the scratch file is gone then.
std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files);
