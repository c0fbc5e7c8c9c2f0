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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "base/pass_files.h"
#include "base/run.h"
#include "platform/file_handle.h"
#include "platform/memory.h"

namespace zelt {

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
// cannot be opened or read, or is larger than `limit` bytes.  The buffer
// grows on `bytes`' own resource (make it on run_memory(run)); when that
// cannot give it, the run ends with EXIT_NO_MEMORY ("MEMORY ALLOCATION
// ERROR", naming the file).  `modified`, when not null, receives the file's
// modification time (FileHandle::modified) once it is open.
bool read_whole_file(Run& run, const std::string& path, ByteBuffer& bytes,
                     std::uint64_t limit = kMaxArchiveBytes, std::int64_t* modified = nullptr);

// The run's allocator as the resource of the archive path's buffers, so that
// they fail where the run's allocations are made to fail.
inline std::pmr::memory_resource* run_memory(Run& run) { return &run.platform.memory.resource(); }

// A MemberSink that appends the member's bytes to a ByteBuffer; it throws
// std::bad_alloc when the buffer cannot grow (the archive reader then ends
// with OUT_OF_MEMORY).
class BufferSink : public MemberSink {
 public:
  explicit BufferSink(ByteBuffer& bytes) : bytes_(bytes) {}
  bool write(const std::uint8_t* data, std::size_t n) override;

 private:
  ByteBuffer& bytes_;
};

// Ends the run because memory ran out on the archive path: the box "MEMORY
// ALLOCATION ERROR" with `detail` (the archive and why), the run's clean-up,
// EXIT_NO_MEMORY.  An archive is never passed over for want of memory: that
// would report a good nodediff as unusable, or make the pass choose another.
[[noreturn]] void end_out_of_memory(Run& run, const std::string& detail);

// Ends the run by end_out_of_memory when `error` is OUT_OF_MEMORY; `name` is
// the archive's.
void end_if_out_of_memory(Run& run, const std::string& name, const ArchiveError& error);

// What read_archive_member found in an archive file.
struct MemberRead {
  explicit MemberRead(std::pmr::memory_resource* memory) : archive(memory), found(memory) {}

  // The archive file's bytes, read whole; empty when it could not be read.
  // Kept for a file that turns out to be no archive, which the pass's plan
  // may still read as plain text.
  ByteBuffer archive;
  std::int64_t modified = -1;  // FileHandle::modified of the file, once it was open
  // Whether the archive is usable and which member it holds (error NONE also
  // when the file could not be read at all: then `archive` is empty).
  NodediffInArchive found;
  // The member's bytes, unpacked; null when the reading failed anywhere.
  std::shared_ptr<const ByteBuffer> member;
  // Why there is no member ("NODEDIFF.Z52: holds another day"); empty when
  // there is one.
  std::string why;
};

// The one way a member is read out of an archive file, when the pass plans
// and when a step runs: reads the file `path` whole (up to
// kMaxArchiveBytes), finds the member of the name `stem` + "." and three
// digits fitting the archive's `extension` (find_nodediff_in_archive) and,
// when `day` is given, of that day, and unpacks it into a buffer on the
// run's memory.  The archive library missing is told at once in the box
// kArchiveLibraryMissing (the archive and why), since without it the archive
// cannot be read at all; every other failure is only in `why`.  Memory that
// runs out at any point ends the run (end_out_of_memory).
MemberRead read_archive_member(Run& run, const std::string& path, std::string_view stem,
                               std::string_view extension, std::optional<int> day = std::nullopt);

// The member of day `files.new_day` of the archive `files.input_path`
// (its stem the member's name), as a read-only in-memory file at its start:
// the one the pass's plan kept, or unpacked afresh by read_archive_member.
// Null when the archive is no longer usable or holds another day, or the
// unpacking fails (a wrong checksum, a member over the size limit); `why`
// then says why.  Memory that runs out ends the run (end_out_of_memory).
std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files,
                                            std::string* why = nullptr);

// The same member's bytes; null on the failures above.
std::shared_ptr<const ByteBuffer> unpack_member(Run& run, const PassFiles& files,
                                                std::string* why = nullptr);

// The bytes of the step's file `files.input_path`, read whole: the
// member as unpack_member gives it when `files.input_archived`, else the
// plain file (up to kMaxArchiveBytes).  Null when it cannot be read, with
// `why` saying why; memory that runs out ends the run.
std::shared_ptr<const ByteBuffer> read_step_file(Run& run, const PassFiles& files,
                                                 std::string& why);

}  // namespace zelt
