// Fuzzes archive reading: format recognition, listing, choosing the nodediff
// and unpacking, over every format, with arbitrary bytes.
//
// Input: a mode byte, then the payload.  So that every reader gets bytes past
// its signature, most modes put a format's signature in front:
//   0  the payload as it is
//   1  one ARC packing method straight on the payload (method = its first
//      byte % 9 + 1)
//   2  ZIP, 3 LHA, 4 RAR 4, 5 RAR 5, 6 7z, 7 ARC (signature + payload)
// The mode byte's upper bits choose an allocation, 1 to 32: the nodediff is
// read a second time with that allocation and every later one failing.
//
// No input may crash, hang or read out of bounds (the sanitizers watch);
// besides, an extraction never passes more than its limit to the sink, an
// unpacked ARC member has the size its header declares, an error always has
// a message, and a chosen nodediff has a day number ending in the archive's
// two digits.  The reading with failing memory ends in OUT_OF_MEMORY or
// exactly as the first did, and gives back every block it took.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <string>
#include <vector>

#include "archive/arc_unpack.h"
#include "archive/archive.h"
#include "platform/memory.h"
#include "testing/failing_allocator.h"
#include "update/archived_nodediff.h"
#include "update/libarchive_loader.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// An invariant that must hold; a breach is reported with its line and ends
// the run as a finding.
#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

// Small enough to keep each run fast, large enough for every seed.
constexpr std::uint64_t kLimit = 1 << 20;
// Members unpacked per archive at most.
constexpr std::size_t kMaxMembers = 8;

class CountingSink : public MemberSink {
 public:
  std::uint64_t received = 0;
  bool write(const std::uint8_t*, std::size_t n) override {
    received += n;
    return true;
  }
};

// The nodediff read as a pass reads it, chosen and then unpacked, on `memory`.
struct Reading {
  ArchiveErrorCode code = ArchiveErrorCode::NONE;
  std::vector<std::uint8_t> member;
};

Reading read_nodediff(const std::vector<std::uint8_t>& bytes, std::pmr::memory_resource& memory) {
  Reading r;
  const NodediffInArchive found = find_nodediff_in_archive(bytes, "NODEDIFF", "Z52", memory);
  r.code = found.error.code;
  if (!found.error.ok()) return r;
  ByteBuffer member(&memory);
  BufferSink sink(member);
  const ArchiveError e = extract_member(bytes, found.format, found.member, sink, memory, kLimit);
  r.code = e.code;
  if (e.ok()) r.member.assign(member.begin(), member.end());
  return r;
}

// The same reading with allocation `fail_at` and every later one failing.
void check_memory(const std::vector<std::uint8_t>& bytes, int fail_at) {
  const Reading whole = read_nodediff(bytes, *std::pmr::new_delete_resource());
  FailingAllocator memory(fail_at);
  {
    const Reading r = read_nodediff(bytes, memory.resource());
    require(r.code == ArchiveErrorCode::OUT_OF_MEMORY ||
            (r.code == whole.code && r.member == whole.member));
  }
  require(memory.live_blocks() == 0);
}

void check_archive(const std::vector<std::uint8_t>& bytes, int fail_at) {
  const ArchiveFormat format = detect_archive_format(bytes);
  ArchiveListing listing;
  ArchiveError e = list_archive(bytes, listing);
  require(listing.format == format);
  if (!e.ok()) {
    require(!e.message.empty());
    require(listing.members.empty());
  } else {
    require(format != ArchiveFormat::NONE && format != ArchiveFormat::ARJ);
    for (std::size_t i = 0; i < listing.members.size() && i < kMaxMembers; ++i) {
      const ArchiveMember& m = listing.members[i];
      require(m.index == i);
      CountingSink sink;
      ArchiveError x =
          extract_member(bytes, format, m, sink, *std::pmr::new_delete_resource(), kLimit);
      require(sink.received <= kLimit);
      if (!x.ok()) {
        require(!x.message.empty());
      } else if (format == ArchiveFormat::ARC) {
        require(sink.received == m.size);
      }
    }
  }
  NodediffInArchive found =
      find_nodediff_in_archive(bytes, "NODEDIFF", "Z52", *std::pmr::new_delete_resource());
  require(found.format == format);
  if (found.error.ok()) {
    require(found.day >= 0 && found.day <= 999 && found.day % 100 == 52);
    require(found.member.regular);
  } else {
    require(!found.error.message.empty());
  }
  check_memory(bytes, fail_at);
}

void check_method(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const int method = data[0] % 9 + 1;
  CountingSink sink;
  MemberOutput out(sink, kLimit, *std::pmr::new_delete_resource(), MemberOutput::Crc::ARC_CRC16);
  ArchiveErrorCode code =
      arc_unpack(method, data + 1, size - 1, out, *std::pmr::new_delete_resource());
  require(code != ArchiveErrorCode::UNSUPPORTED);
  require(out.count() <= kLimit && sink.received <= kLimit);
  if (code == ArchiveErrorCode::NONE) require(sink.received == out.count());
}

std::vector<std::uint8_t> with_prefix(const char* prefix, std::size_t n, const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<std::uint8_t> bytes(prefix, prefix + n);
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  use_system_libarchive();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* p = data + 1;
  const std::size_t n = size - 1;
  const int fail_at = data[0] / 8 + 1;
  switch (data[0] % 8) {
    case 0:
      check_archive(std::vector<std::uint8_t>(p, p + n), fail_at);
      break;
    case 1:
      check_method(p, n);
      break;
    case 2:
      check_archive(with_prefix("PK\x03\x04", 4, p, n), fail_at);
      break;
    case 3: {
      // The two bytes before the method name are the header's size and sum.
      std::vector<std::uint8_t> bytes(p, p + (n < 2 ? n : 2));
      bytes.resize(2, 0);
      const char* method = "-lh5-";
      bytes.insert(bytes.end(), method, method + 5);
      if (n > 2) bytes.insert(bytes.end(), p + 2, p + n);
      check_archive(bytes, fail_at);
      break;
    }
    case 4:
      check_archive(with_prefix("Rar!\x1A\x07\x00", 7, p, n), fail_at);
      break;
    case 5:
      check_archive(with_prefix("Rar!\x1A\x07\x01\x00", 8, p, n), fail_at);
      break;
    case 6:
      check_archive(with_prefix("7z\xBC\xAF\x27\x1C", 6, p, n), fail_at);
      break;
    default:
      check_archive(with_prefix("\x1A", 1, p, n), fail_at);
      break;
  }
  return 0;
}
