#include "archive/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "testing/byte_sink.h"

namespace zelt {

namespace {

using archive_test::Bytes;
using archive_test::CountingSink;
using archive_test::fixture;
using archive_test::heap;

// The fixtures read through libarchive, each with one member NODEDIFF.352.
struct FormatCase {
  const char* file;
  ArchiveFormat format;
  const char* member;
  // Names the fixture with the bytes expected after unpacking; its length is also the expected
  // member size.
  const char* plain;
  bool stored;  // the member is stored as it is, so a flipped byte only shows in its CRC
};

const FormatCase kFormats[] = {
    {"other/stored.zip", ArchiveFormat::ZIP, "NODEDIFF.352", "plain/skewed.352", true},
    {"other/deflated.zip", ArchiveFormat::ZIP, "NODEDIFF.352", "plain/text.352", false},
    {"other/lh0.lzh", ArchiveFormat::LHA, "NODEDIFF.352", "plain/skewed.352", true},
    {"other/lh5.lzh", ArchiveFormat::LHA, "NODEDIFF.352", "plain/text.352", false},
    {"other/lh6.lzh", ArchiveFormat::LHA, "NODEDIFF.352", "plain/text.352", false},
    {"other/lh7.lzh", ArchiveFormat::LHA, "NODEDIFF.352", "plain/text.352", false},
    {"other/copy.7z", ArchiveFormat::SEVEN_ZIP, "NODEDIFF.352", "plain/skewed.352", true},
    {"other/lzma2.7z", ArchiveFormat::SEVEN_ZIP, "NODEDIFF.352", "plain/text.352", false},
};

// Lists `archive` and unpacks its first member with `limit`.
ArchiveError unpack_first(const Bytes& archive, MemberSink& sink,
                          std::uint64_t limit = kMaxMemberBytes) {
  ArchiveListing listing;
  ArchiveError e = list_archive(archive, listing);
  if (!e.ok()) return e;
  // This code comes from the helper itself when a listing succeeds with no entries, and it keeps
  // members[0] from being read out of an empty vector.
  if (listing.members.empty()) return {ArchiveErrorCode::NO_MEMBER, "empty"};
  return extract_member(archive, listing.format, listing.members[0], sink, heap(), limit);
}

TEST(Archive, EveryFormatListsAndUnpacks) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.file);
    const Bytes archive = fixture(c.file);
    const Bytes plain = fixture(c.plain);
    // A fixture that cannot be read comes back empty, so this tells a missing file from a failing
    // reader.
    ASSERT_FALSE(archive.empty());
    ArchiveListing listing;
    ArchiveError e = list_archive(archive, listing);
    ASSERT_TRUE(e.ok()) << e.message;
    EXPECT_EQ(listing.format, c.format);
    // Ends the test on a wrong count, because the lines below index the first member.
    ASSERT_EQ(listing.members.size(), 1u);
    EXPECT_EQ(listing.members[0].name, c.member);
    EXPECT_TRUE(listing.members[0].regular);
    EXPECT_TRUE(listing.members[0].size_known);
    EXPECT_EQ(listing.members[0].size, plain.size());
    ByteSink sink;
    e = extract_member(archive, listing.format, listing.members[0], sink, heap());
    EXPECT_TRUE(e.ok()) << e.message;
    EXPECT_TRUE(sink.bytes == plain);
  }
}

TEST(Archive, FlippedByteIsCaught) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.file);
    Bytes archive = fixture(c.file);
    const Bytes plain = fixture(c.plain);
    // For a compressed member the middle byte of the whole archive is flipped; a stored member
    // gets a position inside its own data below.
    std::size_t at = archive.size() / 2;
    if (c.stored) {
      // A byte of the member itself: nothing but its CRC can tell.
      std::size_t start = archive_test::find(archive, Bytes(plain.begin(), plain.begin() + 64));
      // The search returns the archive's size when nothing matches, so this proves that the
      // member's first 64 bytes stand in the archive unpacked.
      ASSERT_LT(start, archive.size());
      // Half the plain length past the start of the data stays inside the member: with a start of
      // 40 and 1000 plain bytes, byte 540 is flipped.
      at = start + plain.size() / 2;
    }
    // Flipping the lowest bit changes the byte whatever its value was.
    archive[at] ^= 0x01;
    ByteSink sink;
    ArchiveError e = unpack_first(archive, sink);
    // Stored members are expected to give DAMAGED too, although only their CRC can show the
    // change; BAD_CHECKSUM would fail here.
    EXPECT_EQ(e.code, ArchiveErrorCode::DAMAGED) << e.message;
  }
}

TEST(Archive, TruncatedArchiveIsCaught) {
  for (const FormatCase& c : kFormats) {
    const Bytes whole = fixture(c.file);
    const Bytes plain = fixture(c.plain);
    // Cut inside the header or the member: never read.
    for (std::size_t keep : {std::size_t{30}, whole.size() / 2}) {
      Bytes cut(whole.begin(), whole.begin() + static_cast<long>(keep));
      ByteSink sink;
      ArchiveError e = unpack_first(cut, sink);
      // Two codes are accepted, because a cut archive may fail with an error or list cleanly with
      // no entries, which the helper reports as NO_MEMBER.
      EXPECT_TRUE(e.code == ArchiveErrorCode::DAMAGED || e.code == ArchiveErrorCode::NO_MEMBER)
          << c.file << " cut to " << keep << ": " << e.message;
    }
    // Only the last byte of the directory gone: the member may still be read
    // (its CRC is checked), but never as other bytes.
    Bytes cut(whole.begin(), whole.end() - 1);
    ByteSink sink;
    ArchiveError e = unpack_first(cut, sink);
    // Success is allowed only with exactly the plain bytes; a failure must be DAMAGED.
    if (e.ok()) {
      EXPECT_TRUE(sink.bytes == plain) << c.file;
    } else {
      EXPECT_EQ(e.code, ArchiveErrorCode::DAMAGED) << c.file << ": " << e.message;
    }
  }
}

TEST(Archive, ListingThatFailsHalfWayHoldsNoMembers) {
  // Two LHA members, the second cut inside its header: the first was read
  // before the second failed, and still no member is listed.  (Found by
  // fuzzing.)
  const Bytes one = fixture("other/lh0.lzh");
  // Keeps the 20 bytes copied below within the fixture and well short of a whole archive.
  ASSERT_GT(one.size(), 40u);
  Bytes two(one.begin(), one.end() - 1);  // without the end byte
  // Appends the first 20 bytes of the same archive, so a second header begins right after the
  // first member and breaks off.
  two.insert(two.end(), one.begin(), one.begin() + 20);
  ArchiveListing listing;
  ArchiveError e = list_archive(two, listing);
  EXPECT_EQ(e.code, ArchiveErrorCode::DAMAGED) << e.message;
  // The format is set before the members are read, so it outlives the failure.
  EXPECT_EQ(listing.format, ArchiveFormat::LHA);
  EXPECT_TRUE(listing.members.empty());
}

TEST(Archive, MembersPastTheLimitAreRefused) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.file);
    const Bytes archive = fixture(c.file);
    const std::uint64_t size = fixture(c.plain).size();
    ByteSink exact;
    // The limit is inclusive: a member of exactly that size unpacks, and one byte less gives
    // TOO_BIG.
    EXPECT_TRUE(unpack_first(archive, exact, size).ok());
    CountingSink sink;
    EXPECT_EQ(unpack_first(archive, sink, size - 1).code, ArchiveErrorCode::TOO_BIG);
    // Pieces may arrive before the limit is hit, but together they never exceed it.
    EXPECT_LE(sink.received, size - 1);
  }
  // 65 MiB of zero bytes in 7z, by the real limit.
  CountingSink sink;
  // No limit is passed, so the default of 64 MiB applies, which this member exceeds by 1 MiB.
  ArchiveError e = unpack_first(fixture("other/too_big.7z"), sink);
  EXPECT_EQ(e.code, ArchiveErrorCode::TOO_BIG) << e.message;
  // The refusal has to come before the first piece reaches the sink.
  EXPECT_EQ(sink.received, 0u);
}

TEST(Archive, RefusingSinkEndsTheExtraction) {
  // The sink refuses the first piece that would bring its total above 100 bytes, and takes nothing
  // of that piece.
  CountingSink sink(100);
  EXPECT_EQ(unpack_first(fixture("other/deflated.zip"), sink).code, ArchiveErrorCode::WRITE_FAILED);
}

TEST(Archive, WhatIsNotRead) {
  const struct {
    const char* what;
    Bytes bytes;
    ArchiveFormat format;
    ArchiveErrorCode code;
  } cases[] = {
      {"plain text", Bytes{';', 'A', ' ', 'n', 'o', 'd', 'e', 'l', 'i', 's', 't'},
       ArchiveFormat::NONE, ArchiveErrorCode::NOT_AN_ARCHIVE},
      {"0 bytes", Bytes{}, ArchiveFormat::NONE, ArchiveErrorCode::NOT_AN_ARCHIVE},
      {"ARJ", fixture("other/text.arj"), ArchiveFormat::ARJ, ArchiveErrorCode::UNSUPPORTED},
  };
  for (const auto& c : cases) {
    ArchiveListing listing;
    ArchiveError e = list_archive(c.bytes, listing);
    EXPECT_EQ(e.code, c.code) << c.what << ": " << e.message;
    // Each refusal must also carry a text for people, not just a code.
    EXPECT_FALSE(e.message.empty()) << c.what;
    EXPECT_EQ(listing.format, c.format) << c.what;
    EXPECT_TRUE(listing.members.empty()) << c.what;
    NodediffInArchive found = find_nodediff_in_archive(c.bytes, "NODEDIFF", "Z52", heap());
    // The search hands on the listing's error and format unchanged, so both calls must agree.
    EXPECT_EQ(found.error.code, c.code) << c.what;
    EXPECT_EQ(found.format, c.format) << c.what;
  }
  // A RAR signature and nothing else: recognised, and no nodediff found in it.
  for (const Bytes& rar : {Bytes{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00},
                           Bytes{'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00}}) {
    NodediffInArchive found = find_nodediff_in_archive(rar, "NODEDIFF", "R52", heap());
    EXPECT_EQ(found.format, ArchiveFormat::RAR);
    // The exact code is left open; what matters is that a bare signature is never reported as
    // usable.
    EXPECT_FALSE(found.error.ok());
  }
}

TEST(Archive, FindsTheNodediffInRealArchives) {
  const struct {
    const char* file;
    // The cases show its last two characters matched against the day: Z52 and 752 both fit day
    // 352, while Z53 and 753 do not.
    const char* extension;
    ArchiveErrorCode code;
    const char* member;
    int day;
  } cases[] = {
      // A directory, a path in lower case, a README and an empty NODEDIFF.052.
      {"other/members.zip", "Z52", ArchiveErrorCode::NONE, "nodelist/nodediff.352", 352},
      {"other/members.zip", "Z53", ArchiveErrorCode::NO_MEMBER, nullptr, -1},
      {"other/two_fit.zip", "Z52", ArchiveErrorCode::SEVERAL_MEMBERS, nullptr, -1},
      {"arc/m8_crunched.arc", "A52", ArchiveErrorCode::NONE, "NODEDIFF.352", 352},
      {"other/lh5.lzh", "L52", ArchiveErrorCode::NONE, "NODEDIFF.352", 352},
      {"other/lzma2.7z", "752", ArchiveErrorCode::NONE, "NODEDIFF.352", 352},
      {"other/lzma2.7z", "753", ArchiveErrorCode::NO_MEMBER, nullptr, -1},
  };
  for (const auto& c : cases) {
    const Bytes archive = fixture(c.file);
    NodediffInArchive found = find_nodediff_in_archive(archive, "NODEDIFF", c.extension, heap());
    EXPECT_EQ(found.error.code, c.code)
        << c.file << " " << c.extension << ": " << found.error.message;
    // Checked for failures as well, where the day must be -1.
    EXPECT_EQ(found.day, c.day) << c.file;
    if (c.code != ArchiveErrorCode::NONE) continue;
    // The name is expected as stored, with its path and lower case, even though the search was for
    // NODEDIFF.
    EXPECT_EQ(found.member.name, c.member);
    ByteSink sink;
    ArchiveError e = extract_member(archive, found.format, found.member, sink, heap());
    EXPECT_TRUE(e.ok()) << e.message;
    // Compares only the length with the size the directory declared; the round-trip test compares
    // contents.
    EXPECT_EQ(sink.bytes.size(), found.member.size);
  }
}

TEST(Archive, ListingOfAZipWithDirectoriesAndEmptyFiles) {
  ArchiveListing listing;
  // The archive bytes are a temporary that is gone after this statement, so the checks below rely
  // on the listing owning its names.
  ASSERT_TRUE(list_archive(fixture("other/members.zip"), listing).ok());
  ASSERT_EQ(listing.members.size(), 4u);
  EXPECT_EQ(listing.members[0].name, "nodelist/");
  // Directories are listed too and keep their index; this flag is what tells them from files.
  EXPECT_FALSE(listing.members[0].regular);
  EXPECT_EQ(listing.members[3].name, "NODEDIFF.052");
  EXPECT_TRUE(listing.members[3].regular);
  // An empty file is still a regular member, with a size of 0.
  EXPECT_EQ(listing.members[3].size, 0u);
}

}  // namespace

}  // namespace zelt
