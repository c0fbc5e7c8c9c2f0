// Files past 4 GiB through the POSIX file system: offsets and sizes of 64
// bits on every machine, 32-bit ones (armhf) too.  The files are sparse, so
// they take almost no disk space.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "testing/posix_support.h"

namespace zelt {

namespace {

constexpr std::int64_t kPast4GiB = (std::int64_t{1} << 32) + 5;

// Makes `path` a sparse file of kPast4GiB zero bytes and then "end"; false
// where the file system cannot hold it.  The test's own file work uses the
// explicit 64-bit calls, so that it holds whatever width the build gives
// off_t.
bool make_sparse_file(const std::string& path) {
  int fd = open64(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = pwrite64(fd, "end", 3, kPast4GiB) == 3;
  return close(fd) == 0 && ok;
}

TEST(LargeFile, AListPast4GiBIsReadAndSeekedWithFullOffsets) {
  ScratchDir scratch;
  const std::string path = scratch / "NODELIST.123";
  if (!make_sparse_file(path)) GTEST_SKIP() << "this file system holds no file past 4 GiB";
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  for (bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "open_for_reading" : "open_existing");
    std::unique_ptr<FileHandle> file =
        read_only ? files->open_for_reading(path) : files->open_existing(path);
    ASSERT_NE(file, nullptr);
    char tail[8] = {};
    ASSERT_TRUE(file->seek_from_end(-3));
    EXPECT_FALSE(file->at_eof());
    EXPECT_EQ(file->read(tail, sizeof tail), 3);
    EXPECT_EQ(std::string(tail, 3), "end");
    EXPECT_TRUE(file->at_eof());
    // An offset past 4 GiB from the start, not that offset modulo 2^32.
    ASSERT_TRUE(file->seek_from_start(kPast4GiB + 1));
    EXPECT_EQ(file->read(tail, sizeof tail), 2);
    EXPECT_EQ(std::string(tail, 2), "nd");
    ASSERT_TRUE(file->seek_from_start(1));
    EXPECT_EQ(file->read(tail, 1), 1);
    EXPECT_EQ(tail[0], '\0');
  }
}

TEST(LargeFile, ANewListGrowsPast4GiBAndIsCommitted) {
  ScratchDir scratch;
  if (!make_sparse_file(scratch / "probe")) GTEST_SKIP() << "no file past 4 GiB here";
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  const std::string path = scratch / "NODELIST.130";
  std::unique_ptr<NewFile> file = files->create_new(path);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->write("head", 4), 4);
  ASSERT_TRUE(file->seek_from_start(kPast4GiB));
  ASSERT_EQ(file->write("tail", 4), 4);
  ASSERT_EQ(file->commit(), NewFile::Commit::DONE);
  struct stat64 st;
  ASSERT_EQ(stat64(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::int64_t>(st.st_size), kPast4GiB + 4);
}

}  // namespace

}  // namespace zelt
