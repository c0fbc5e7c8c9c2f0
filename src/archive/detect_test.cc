#include "archive/detect.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/archive_test_support.h"

namespace zelt {

namespace {

using archive_test::Bytes;
using archive_test::fixture;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(DetectArchiveFormat, ArchivesMadeByRealArchivers) {
  const struct {
    const char* file;
    ArchiveFormat format;
  } cases[] = {
      {"other/stored.zip", ArchiveFormat::ZIP},      {"other/deflated.zip", ArchiveFormat::ZIP},
      {"arc/m1_old_stored.arc", ArchiveFormat::ARC}, {"arc/m2_stored.arc", ArchiveFormat::ARC},
      {"arc/m4_squeezed.arc", ArchiveFormat::ARC},   {"arc/m8_crunched.arc", ArchiveFormat::ARC},
      {"arc/m9_squashed.arc", ArchiveFormat::ARC},   {"other/lh0.lzh", ArchiveFormat::LHA},
      {"other/lh5.lzh", ArchiveFormat::LHA},         {"other/lh7.lzh", ArchiveFormat::LHA},
      {"other/lzma2.7z", ArchiveFormat::SEVEN_ZIP},  {"other/text.arj", ArchiveFormat::ARJ},
  };
  for (const auto& c : cases) {
    const Bytes archive = fixture(c.file);
    ASSERT_FALSE(archive.empty()) << c.file;
    EXPECT_EQ(detect_archive_format(archive), c.format) << c.file;
    // The first bytes are enough.
    const Bytes head(archive.begin(), archive.begin() + 16);
    EXPECT_EQ(detect_archive_format(head), c.format) << c.file;
  }
}

TEST(DetectArchiveFormat, SignaturesWithoutAFixture) {
  // No free tool writes RAR; its two signatures, and an empty ZIP.
  EXPECT_EQ(detect_archive_format(bytes_of(std::string("Rar!\x1A\x07\x00\xCF\x90\x73", 10))),
            ArchiveFormat::RAR);
  EXPECT_EQ(detect_archive_format(bytes_of(std::string("Rar!\x1A\x07\x01\x00\x33\x92", 10))),
            ArchiveFormat::RAR);
  EXPECT_EQ(detect_archive_format(bytes_of(std::string("PK\x05\x06\0\0\0\0", 8))),
            ArchiveFormat::ZIP);
}

TEST(DetectArchiveFormat, ThingsThatAreNoArchive) {
  const std::string cases[] = {
      // A plain nodelist kept under an archive's name (NODEDIFF.Z85).
      ";A fsxNet Nodelist for Friday, March 25, 2022 -- Day number 085 : 12345\r\n",
      // A 0-byte file, and a file holding only the DOS end-of-file byte.
      "",
      "\x1A",
      // An empty ARC archive (only the end mark): nothing to read.
      std::string("\x1A\x00", 2),
      // Ctrl-Z then text: no ARC method, no name.
      "\x1A\x1A\x1A\x1Arest",
      std::string("\x1A\x08NODEDIFF.352", 14) + " no zero byte ends the name",
      "\x1A\x08 space in name\0",
      // Cut-off signatures.
      "PK\x03",
      "Rar!\x1A\x07",
      "7z\xBC\xAF\x27",
      "\x60\xEA",
      // Texts that begin like one.
      "PKZIP 2.04g notes\r\n",
      "Rar! what a week\r\n",
      "7z is an archiver\r\n",
      "--lh5- is how LHA marks its method\r\n",
  };
  for (const std::string& c : cases) {
    EXPECT_EQ(detect_archive_format(bytes_of(c)), ArchiveFormat::NONE) << c;
  }
}

}  // namespace

}  // namespace zelt
