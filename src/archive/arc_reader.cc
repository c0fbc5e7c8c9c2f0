#include "archive/arc_reader.h"

#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "archive/arc_unpack.h"
#include "archive/member_output.h"

namespace zelt {

namespace {

constexpr std::uint8_t kMark = 0x1A;
// Header sizes, mark and method byte included.
constexpr std::size_t kOldHeaderBytes = 25;  // method 1: no unpacked size
constexpr std::size_t kHeaderBytes = 29;
constexpr std::size_t kNameBytes = 13;
// Methods from here up are no files: comments, directories (ARC 6 and 7).
constexpr int kFirstInformationMethod = 20;
// Methods from here up are Acorn Spark headers, which are longer.
constexpr int kFirstSparkMethod = 0x80;

// One header as found.
struct ArcEntry {
  std::string_view name;  // within the archive's bytes
  int method = 0;
  std::size_t packed_at = 0;
  std::uint32_t packed_size = 0;
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
};

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }

std::uint32_t le32(const std::uint8_t* p) {
  return le16(p) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

ArchiveError error(ArchiveErrorCode code, std::string message) {
  return ArchiveError{code, std::move(message)};
}

// Reads every header of `archive` into `entries`.
ArchiveError read_headers(std::span<const std::uint8_t> archive,
                          std::pmr::vector<ArcEntry>& entries) {
  const std::size_t n = archive.size();
  std::size_t pos = 0;
  for (;;) {
    if (n - pos < 2) {
      return error(ArchiveErrorCode::DAMAGED, "ARC archive ends without its end mark");
    }
    const std::uint8_t* h = archive.data() + pos;
    if (h[0] != kMark) {
      return error(ArchiveErrorCode::DAMAGED,
                   "ARC archive has no header mark at offset " + std::to_string(pos));
    }
    const int method = h[1];
    if (method == 0) return {};
    if (method >= kFirstSparkMethod) {
      return error(ArchiveErrorCode::UNSUPPORTED, "ARC archive with Acorn Spark headers");
    }
    const std::size_t header = method == 1 ? kOldHeaderBytes : kHeaderBytes;
    if (n - pos < header) {
      return error(ArchiveErrorCode::DAMAGED,
                   "ARC header cut short at offset " + std::to_string(pos));
    }
    ArcEntry e;
    std::size_t name_length = 0;
    while (name_length < kNameBytes && h[2 + name_length] != 0) ++name_length;
    e.name = std::string_view(reinterpret_cast<const char*>(h + 2), name_length);
    e.method = method;
    e.packed_size = le32(h + 15);
    e.crc = static_cast<std::uint16_t>(le16(h + 23));
    e.size = method == 1 ? e.packed_size : le32(h + 25);
    e.packed_at = pos + header;
    if (e.packed_size > n - e.packed_at) {
      return error(ArchiveErrorCode::DAMAGED,
                   "ARC member " + std::string(e.name) + " goes past the end of the archive");
    }
    pos = e.packed_at + e.packed_size;
    entries.push_back(std::move(e));
  }
}

std::string hex16(unsigned v) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "0x0000";
  for (int i = 0; i < 4; ++i) s[5 - i] = digits[(v >> (4 * i)) & 0xF];
  return s;
}

}  // namespace

ArchiveError list_arc(std::span<const std::uint8_t> archive, ArchiveListing& listing) {
  std::pmr::memory_resource* memory = listing.members.get_allocator().resource();
  std::pmr::vector<ArcEntry> entries(memory);
  ArchiveError e = read_headers(archive, entries);
  if (!e.ok()) return e;
  // Filled apart, so that a listing cut short by memory gives no members.
  std::pmr::vector<ArchiveMember> members(memory);
  members.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ArchiveMember& m = members.emplace_back();
    m.name = entries[i].name;
    m.regular = entries[i].method < kFirstInformationMethod;
    m.size = entries[i].size;
    m.index = i;
  }
  listing.format = ArchiveFormat::ARC;
  listing.members = std::move(members);
  return {};
}

ArchiveError extract_arc(std::span<const std::uint8_t> archive, std::size_t index, MemberSink& sink,
                         std::uint64_t limit, std::pmr::memory_resource& memory) {
  std::pmr::vector<ArcEntry> entries(&memory);
  ArchiveError e = read_headers(archive, entries);
  if (!e.ok()) return e;
  if (index >= entries.size()) {
    return error(ArchiveErrorCode::NO_MEMBER, "ARC archive has no member " + std::to_string(index));
  }
  const ArcEntry& entry = entries[index];
  if (entry.method < 1 || entry.method > 9) {
    return error(ArchiveErrorCode::UNSUPPORTED, "ARC member " + std::string(entry.name) +
                                                    " uses packing method " +
                                                    std::to_string(entry.method));
  }
  if (entry.size > limit) {
    return error(ArchiveErrorCode::TOO_BIG, "ARC member " + std::string(entry.name) + " declares " +
                                                std::to_string(entry.size) +
                                                " bytes, more than the limit of " +
                                                std::to_string(limit));
  }
  MemberOutput out(sink, limit, memory, MemberOutput::Crc::ARC_CRC16);
  ArchiveErrorCode code =
      arc_unpack(entry.method, archive.data() + entry.packed_at, entry.packed_size, out, memory);
  switch (code) {
    case ArchiveErrorCode::NONE:
      break;
    case ArchiveErrorCode::TOO_BIG:
      return error(code, "ARC member " + std::string(entry.name) +
                             " unpacks to more than the limit of " + std::to_string(limit) +
                             " bytes");
    case ArchiveErrorCode::WRITE_FAILED:
      return error(
          code, "the unpacked bytes of ARC member " + std::string(entry.name) + " were not taken");
    default:
      return error(code, "the packed data of ARC member " + std::string(entry.name) + " is broken");
  }
  if (out.count() != entry.size) {
    return error(ArchiveErrorCode::DAMAGED, "ARC member " + std::string(entry.name) +
                                                " unpacks to " + std::to_string(out.count()) +
                                                " bytes, its header says " +
                                                std::to_string(entry.size));
  }
  if (out.crc() != entry.crc) {
    return error(ArchiveErrorCode::BAD_CHECKSUM, "ARC member " + std::string(entry.name) +
                                                     " has CRC " + hex16(out.crc()) +
                                                     ", its header says " + hex16(entry.crc));
  }
  return {};
}

}  // namespace zelt
