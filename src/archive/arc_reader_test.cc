#include "archive/arc_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/arc_crc16.h"
#include "archive/archive_test_support.h"
#include "testing/byte_sink.h"

namespace zelt {

namespace {

using archive_test::Bytes;
using archive_test::CountingSink;
using archive_test::fixture;
using archive_test::heap;

// Each ARC fixture, the packing method its header must name, and its member.
struct MethodCase {
  const char* file;
  int method;
  const char* plain;
};

const MethodCase kMethods[] = {
    {"arc/m1_old_stored.arc", 1, "plain/runs.352"},
    {"arc/m2_stored.arc", 2, "plain/skewed.352"},
    {"arc/m3_packed.arc", 3, "plain/runs.352"},
    {"arc/m4_squeezed.arc", 4, "plain/skewed.352"},
    {"arc/m5_crunched_old.arc", 5, "plain/text.352"},
    {"arc/m6_crunched_old_rle.arc", 6, "plain/text.352"},
    {"arc/m7_crunched_new_hash.arc", 7, "plain/text.352"},
    {"arc/m8_crunched.arc", 8, "plain/text.352"},
    {"arc/m9_squashed.arc", 9, "plain/text.352"},
};

ArchiveError extract(const Bytes& archive, ByteSink& sink, std::uint64_t limit = kMaxMemberBytes) {
  return extract_arc(archive, 0, sink, limit, heap());
}

std::uint16_t crc_of(const std::string& s) {
  return arc_crc16(0, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// One member `name` packed with `method`: header, packed bytes, end mark.
Bytes arc_of(int method, const Bytes& packed, std::uint32_t size, std::uint16_t crc,
             const std::string& name = "NODEDIFF.352") {
  Bytes a = {0x1A, static_cast<std::uint8_t>(method)};
  for (std::size_t i = 0; i < 13; ++i) a.push_back(i < name.size() ? name[i] : 0);
  auto le = [&a](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) a.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(static_cast<std::uint32_t>(packed.size()), 4);
  le(0x5991, 2);  // 17 Dec 2024
  le(0x6000, 2);  // 12:00
  le(crc, 2);
  if (method != 1) le(size, 4);
  a.insert(a.end(), packed.begin(), packed.end());
  a.push_back(0x1A);
  a.push_back(0);
  return a;
}

TEST(ArcCrc16, KnownValueAndPieces) {
  // The check value of CRC-16/ARC.
  EXPECT_EQ(crc_of("123456789"), 0xBB3D);
  EXPECT_EQ(crc_of(""), 0);
  const std::string s = "NODEDIFF.352 \x90\xff\x01";
  std::uint16_t crc = 0;
  for (char c : s) crc = arc_crc16(crc, reinterpret_cast<const std::uint8_t*>(&c), 1);
  EXPECT_EQ(crc, crc_of(s));
}

TEST(ArcReader, EveryMethodUnpacksItsFixture) {
  for (const MethodCase& c : kMethods) {
    SCOPED_TRACE(c.file);
    const Bytes archive = fixture(c.file);
    const Bytes plain = fixture(c.plain);
    ASSERT_GT(archive.size(), 2u);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(archive[1], c.method);

    ArchiveListing listing;
    ASSERT_TRUE(list_arc(archive, listing).ok());
    ASSERT_EQ(listing.members.size(), 1u);
    EXPECT_EQ(listing.members[0].name, "NODEDIFF.352");
    EXPECT_TRUE(listing.members[0].regular);
    EXPECT_EQ(listing.members[0].size, plain.size());

    ByteSink sink;
    ArchiveError e = extract(archive, sink);
    EXPECT_TRUE(e.ok()) << e.message;
    EXPECT_TRUE(sink.bytes == plain);
  }
}

TEST(ArcReader, AnyMemberOfSeveral) {
  // Three members one after the other; each is found by its index.
  const Bytes a = arc_of(2, {'a', 'b'}, 2, crc_of("ab"), "ONE");
  const Bytes b = arc_of(1, {'c'}, 1, crc_of("c"), "TWO");
  const Bytes c = arc_of(3, {'x', 0x90, 4}, 4, crc_of("xxxx"), "THREE");
  Bytes archive(a.begin(), a.end() - 2);
  archive.insert(archive.end(), b.begin(), b.end() - 2);
  archive.insert(archive.end(), c.begin(), c.end());
  ArchiveListing listing;
  ASSERT_TRUE(list_arc(archive, listing).ok());
  ASSERT_EQ(listing.members.size(), 3u);
  const char* expected[] = {"ab", "c", "xxxx"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listing.members[i].index, i);
    ByteSink sink;
    ASSERT_TRUE(extract_arc(archive, i, sink, kMaxMemberBytes, heap()).ok()) << i;
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), expected[i]);
  }
  EXPECT_EQ(listing.members[1].name, "TWO");
  ByteSink sink;
  EXPECT_EQ(extract_arc(archive, 3, sink, kMaxMemberBytes, heap()).code,
            ArchiveErrorCode::NO_MEMBER);
}

TEST(ArcReader, RunPackingAsArcReadsIt) {
  // The marker with count 0 is the marker byte itself and does not become
  // the byte that a later count repeats; a count n gives n - 1 more copies; a
  // run before any byte repeats zero bytes.  ARC 5.21q unpacks each of these
  // the same way.
  struct Case {
    Bytes packed;
    std::string plain;
  } cases[] = {
      {{'A', 0x90, 0, 0x90, 5, 'Z'},
       "A\x90"
       "AAAAZ"},
      {{'B', 0x90, 1, 'C'}, "BC"},
      {{'B', 0x90, 2, 0x90, 3}, "BBBB"},
      {{0x90, 3, 'D'}, std::string("\0\0D", 3)},
      {{'E', 0x90}, "E"},  // a marker at the very end adds nothing
  };
  for (const Case& c : cases) {
    const Bytes archive =
        arc_of(3, c.packed, static_cast<std::uint32_t>(c.plain.size()), crc_of(c.plain));
    ByteSink sink;
    ArchiveError e = extract(archive, sink);
    EXPECT_TRUE(e.ok()) << e.message;
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), c.plain);
  }
}

TEST(ArcReader, BrokenPackedDataIsDamaged) {
  // Data that no ARC wrote, for the decoders that can tell.
  struct Case {
    const char* what;
    int method;
    Bytes packed;
  } broken[] = {
      {"squeezed: more than 256 nodes", 4, {0x01, 0x01}},
      {"squeezed: node count cut short", 4, {0x01}},
      {"squeezed: a child past the nodes", 4, {0x01, 0x00, 0x05, 0x00, 0xFE, 0xFE, 0x00}},
      {"squeezed: a leaf value past the end code", 4, {0x01, 0x00, 0x00, 0xFE, 0xFE, 0xFE, 0x00}},
      {"squeezed: nodes cut short", 4, {0x02, 0x00, 0x01, 0x00}},
      {"crunched: code width other than 12", 8, {13, 0x41, 0x00}},
      {"crunched: a code not yet defined", 8, {12, 0x41, 0xFE, 0x03}},
      {"squashed: a code not yet defined", 9, {0x41, 0xFE, 0x03}},
  };
  for (const auto& c : broken) {
    ByteSink sink;
    EXPECT_EQ(extract(arc_of(c.method, c.packed, 1, 0), sink).code, ArchiveErrorCode::DAMAGED)
        << c.what;
  }
}

TEST(ArcReader, EmptyHuffmanTreeIsAnEmptyMember) {
  ByteSink sink;
  ArchiveError e = extract(arc_of(4, {0x00, 0x00, 0xFF}, 0, 0), sink);
  EXPECT_TRUE(e.ok()) << e.message;
  EXPECT_TRUE(sink.bytes.empty());
}

TEST(ArcReader, FlippedCrcIsABadChecksum) {
  for (const MethodCase& c : kMethods) {
    Bytes archive = fixture(c.file);
    ASSERT_GT(archive.size(), 25u) << c.file;
    archive[23] ^= 0x01;  // low byte of the header's CRC-16
    ByteSink sink;
    ArchiveError e = extract(archive, sink);
    EXPECT_EQ(e.code, ArchiveErrorCode::BAD_CHECKSUM) << c.file << ": " << e.message;
  }
}

TEST(ArcReader, FlippedPackedByteIsCaught) {
  for (const MethodCase& c : kMethods) {
    for (std::size_t from_end : {3u, 200u}) {
      Bytes archive = fixture(c.file);
      ASSERT_GT(archive.size(), from_end + 40) << c.file;
      archive[archive.size() - from_end] ^= 0x24;
      ByteSink sink;
      ArchiveError e = extract(archive, sink);
      EXPECT_TRUE(e.code == ArchiveErrorCode::BAD_CHECKSUM || e.code == ArchiveErrorCode::DAMAGED)
          << c.file << " byte " << from_end << " from the end: " << e.message;
    }
  }
}

TEST(ArcReader, TruncatedArchiveIsDamaged) {
  const Bytes whole = fixture("arc/m8_crunched.arc");
  ASSERT_GT(whole.size(), 100u);
  // Inside the header, inside the packed data, and just before the end mark.
  for (std::size_t keep :
       {std::size_t{1}, std::size_t{20}, whole.size() / 2, whole.size() - 1, whole.size() - 2}) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(keep));
    ArchiveListing listing;
    EXPECT_EQ(list_arc(cut, listing).code, ArchiveErrorCode::DAMAGED) << keep;
    ByteSink sink;
    EXPECT_EQ(extract(cut, sink).code, ArchiveErrorCode::DAMAGED) << keep;
  }
}

TEST(ArcReader, HeaderWithoutMarkIsDamaged) {
  Bytes archive = fixture("arc/m3_packed.arc");
  ASSERT_GT(archive.size(), 2u);
  archive[archive.size() - 2] = 0x1B;  // where the end mark belongs
  ArchiveListing listing;
  EXPECT_EQ(list_arc(archive, listing).code, ArchiveErrorCode::DAMAGED);
}

TEST(ArcReader, SizeOtherThanTheHeaderSaysIsDamaged) {
  for (std::int64_t delta : {-1, 1}) {
    const std::string plain = "ABCDEFG";
    const Bytes archive = arc_of(2, Bytes(plain.begin(), plain.end()),
                                 static_cast<std::uint32_t>(plain.size() + delta), crc_of(plain));
    ByteSink sink;
    EXPECT_EQ(extract(archive, sink).code, ArchiveErrorCode::DAMAGED) << delta;
  }
}

TEST(ArcReader, MembersPastTheLimitAreRefused) {
  for (const MethodCase& c : kMethods) {
    SCOPED_TRACE(c.file);
    const Bytes archive = fixture(c.file);
    const std::uint64_t size = fixture(c.plain).size();
    ByteSink exact;
    EXPECT_TRUE(extract(archive, exact, size).ok());
    ByteSink sink;
    EXPECT_EQ(extract(archive, sink, size - 1).code, ArchiveErrorCode::TOO_BIG);
  }
  // 65 MiB of zero bytes, by the real limit.
  ByteSink sink;
  ArchiveError e = extract(fixture("arc/too_big.arc"), sink);
  EXPECT_EQ(e.code, ArchiveErrorCode::TOO_BIG) << e.message;
  EXPECT_TRUE(sink.bytes.empty());
}

TEST(ArcReader, OversizedMemberIsStoppedWhileUnpacking) {
  // The header claims 4 KiB, the crunched data holds 65 MiB: unpacking stops
  // at the limit, and no byte past it reaches the sink.
  Bytes archive = fixture("arc/too_big.arc");
  ASSERT_GT(archive.size(), 29u);
  archive[25] = 0x00;
  archive[26] = 0x10;
  archive[27] = archive[28] = 0x00;
  for (std::uint64_t limit : {std::uint64_t{4096}, std::uint64_t{1} << 20, kMaxMemberBytes}) {
    CountingSink sink;
    ArchiveError e = extract_arc(archive, 0, sink, limit, heap());
    EXPECT_EQ(e.code, ArchiveErrorCode::TOO_BIG) << limit;
    EXPECT_LE(sink.received, limit);
  }
}

TEST(ArcReader, RefusingSinkEndsTheExtraction) {
  CountingSink sink(1000);
  ArchiveError e = extract_arc(fixture("arc/m8_crunched.arc"), 0, sink, kMaxMemberBytes, heap());
  EXPECT_EQ(e.code, ArchiveErrorCode::WRITE_FAILED) << e.message;
}

TEST(ArcReader, OtherEntriesAndMethods) {
  // Method 10 (crushed, from PAK) is listed but not unpacked; method 20 and
  // up are comments and directories of later versions, no regular files.
  Bytes archive = arc_of(10, {1, 2, 3}, 9, 0, "CRUSHED");
  const Bytes info = arc_of(20, {'h', 'i'}, 2, 0, "INFO");
  archive.insert(archive.end() - 2, info.begin(), info.end() - 2);
  ArchiveListing listing;
  ASSERT_TRUE(list_arc(archive, listing).ok());
  ASSERT_EQ(listing.members.size(), 2u);
  EXPECT_TRUE(listing.members[0].regular);
  EXPECT_FALSE(listing.members[1].regular);
  ByteSink sink;
  EXPECT_EQ(extract(archive, sink).code, ArchiveErrorCode::UNSUPPORTED);
  EXPECT_EQ(list_arc(arc_of(0x82, {}, 0, 0), listing).code, ArchiveErrorCode::UNSUPPORTED);
}

}  // namespace

}  // namespace zelt
