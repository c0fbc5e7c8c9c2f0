// The records shared by every part of the archive reader: formats, errors as
// values, the members of an archive, and the sink that receives a member's
// unpacked bytes.  Everything here works on bytes in memory; the caller reads
// the archive file and writes the member out.  The memory the reader takes
// comes from a resource the caller hands in (std::pmr), so that a caller can
// make it fail; an allocation that fails is OUT_OF_MEMORY, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

namespace zelt {

// The largest member this module unpacks: 64 MiB.  A weekly nodediff is a few
// hundred kilobytes and a whole nodelist a few megabytes, so no real archive
// comes near it; a member that would go past it is refused while it is being
// unpacked, so that a hostile archive cannot fill the disk or the memory.
constexpr std::uint64_t kMaxMemberBytes = 64ull * 1024 * 1024;

// The archive formats recognised from their first bytes.
enum class ArchiveFormat {
  NONE,       // no archive: plain text, an empty file, anything unknown
  ZIP,        // PKZIP
  ARC,        // SEA's ARC (and PKARC/PKPAK)
  LHA,        // LHarc / LHA
  RAR,        // RAR 1.5 to 4 and RAR 5
  SEVEN_ZIP,  // 7-Zip
  ARJ,        // ARJ: recognised, not unpacked
};

// What went wrong, as a value.
enum class ArchiveErrorCode {
  NONE,             // no error
  NOT_AN_ARCHIVE,   // the first bytes are of no known archive format
  UNSUPPORTED,      // a known format, packing method or feature (encryption) not unpacked here
  DAMAGED,          // the archive's structure or a member's packed data is broken
  BAD_CHECKSUM,     // the member unpacked, but its CRC is not the one stored
  TOO_BIG,          // the member is larger than the size limit
  NO_MEMBER,        // no member fits the nodediff name
  SEVERAL_MEMBERS,  // more than one member fits the nodediff name
  WRITE_FAILED,     // the sink refused the unpacked bytes
  OUT_OF_MEMORY,    // an allocation failed
  NO_LIBRARY,       // the library that reads the format could not be loaded
};

// An error code with a message for people (which member, what was found).
struct ArchiveError {
  ArchiveErrorCode code = ArchiveErrorCode::NONE;
  std::string message;

  // True when there is no error.
  bool ok() const { return code == ArchiveErrorCode::NONE; }
};

// One entry of an archive as its directory lists it.  Its name lives on the
// resource it is made with: a listing's members on the listing's.
struct ArchiveMember {
  using allocator_type = std::pmr::polymorphic_allocator<>;

  ArchiveMember() = default;
  explicit ArchiveMember(const allocator_type& memory) : name(memory) {}
  ArchiveMember(const ArchiveMember& other, const allocator_type& memory)
      : name(other.name, memory),
        regular(other.regular),
        size_known(other.size_known),
        size(other.size),
        index(other.index) {}
  ArchiveMember(ArchiveMember&& other, const allocator_type& memory)
      : name(std::move(other.name), memory),
        regular(other.regular),
        size_known(other.size_known),
        size(other.size),
        index(other.index) {}
  ArchiveMember(const ArchiveMember&) = default;
  ArchiveMember(ArchiveMember&&) = default;
  ArchiveMember& operator=(const ArchiveMember&) = default;
  ArchiveMember& operator=(ArchiveMember&&) = default;

  std::pmr::string name;   // the stored name, path included ('/' or '\' separators)
  bool regular = true;     // a regular file; false for directories, links, comments
  bool size_known = true;  // false when the archive does not say the unpacked size
  std::uint64_t size = 0;  // the unpacked size the archive declares
  std::size_t index = 0;   // position among the archive's entries, from 0
};

// The entries of one archive, in archive order, on the resource `memory`
// (the default resource when none is given).  Listing an archive allocates
// on it, for the members and for the reader's own work.
struct ArchiveListing {
  ArchiveListing() = default;
  explicit ArchiveListing(std::pmr::memory_resource* memory) : members(memory) {}

  ArchiveFormat format = ArchiveFormat::NONE;
  std::pmr::vector<ArchiveMember> members;
};

// Receives the bytes of a member while it is unpacked, in order and in
// pieces.  The bytes are only good once the extraction has returned without
// error: a checksum is checked after the last byte, so a caller that writes
// them to a file must remove it when the extraction fails.
class MemberSink {
 public:
  virtual ~MemberSink() = default;

  // Takes the next `n` bytes.  Returns false to stop the extraction, which
  // then ends with WRITE_FAILED.
  virtual bool write(const std::uint8_t* bytes, std::size_t n) = 0;
};

// A short English name of the format ("ZIP", "7z", "none").
const char* format_name(ArchiveFormat format);

}  // namespace zelt
