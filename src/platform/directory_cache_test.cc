#include "platform/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/posix_support.h"

namespace zelt {

namespace {

void touch(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}

// The names of the entries of `reading` that matching(`name`) gives, in order.
std::vector<std::string> matching(const DirectoryCache::Reading& reading, const char* name) {
  std::vector<std::string> names;
  for (std::size_t i : reading.matching(name)) names.emplace_back(reading.name(i));
  return names;
}

std::vector<std::string> present(const DirectoryCache::Reading& reading) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < reading.size(); ++i) {
    if (!reading.gone(i)) names.emplace_back(reading.name(i));
  }
  return names;
}

TEST(DirectoryCache, FindsEveryCaseVariantTheExactNameFirst) {
  ScratchDir dir;
  // Enough names that the index grows several times, and case variants
  // whose order in the directory is the file system's.
  for (int i = 0; i < 3000; ++i) touch(dir / ("in" + std::to_string(i) + ".pkt"));
  for (const char* name : {"nodelist.352", "NODELIST.352", "NodeList.352", "NODELIST.35"}) {
    touch(dir / name);
  }
  // The variants in the order the directory lists them.
  std::vector<std::string> order;
  DIR* listing = opendir(dir.path().c_str());
  ASSERT_NE(listing, nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (std::string(entry->d_name).size() == 12 && entry->d_name[4] != '.') {
      order.emplace_back(entry->d_name);
    }
  }
  closedir(listing);
  ASSERT_EQ(order.size(), 3u);

  DirectoryCache cache;
  const DirectoryCache::Reading* reading = cache.read(dir.path());
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->size(), 3004u);  // "." and ".." left out
  // A spelling the directory does not hold: every variant, in order.
  EXPECT_EQ(matching(*reading, "nODELIST.352"), order);
  for (const std::string& name : order) {
    // The exact name first, then the others in order.
    std::vector<std::string> expected{name};
    for (const std::string& other : order) {
      if (other != name) expected.push_back(other);
    }
    EXPECT_EQ(matching(*reading, name.c_str()), expected);
    EXPECT_TRUE(reading->holds_case_blind(name));
  }
  EXPECT_EQ(matching(*reading, "nodelist.35"), std::vector<std::string>{"NODELIST.35"});
  EXPECT_EQ(matching(*reading, "IN2999.PKT"), std::vector<std::string>{"in2999.pkt"});
  for (const char* missing : {"NODELIST.3520", "NODELIST.353", "in3000.pkt", "", "."}) {
    EXPECT_TRUE(matching(*reading, missing).empty()) << missing;
    EXPECT_FALSE(reading->holds_case_blind(missing)) << missing;
  }
  // Letters beyond a-z are compared as they are.
  wait_past_last_change(dir.path());
  touch(dir / "\xC4RGER");
  reading = cache.read(dir.path());
  EXPECT_EQ(matching(*reading, "\xE4rger").size(), 0u);
  EXPECT_EQ(matching(*reading, "\xC4rger").size(), 1u);
}

TEST(DirectoryCache, ReadsADirectoryOnceAndAgainOnlyAfterAnotherChange) {
  ScratchDir dir;
  touch(dir / "NODELIST.001");
  DirectoryCache cache;
  ASSERT_NE(cache.read(dir.path()), nullptr);
  ASSERT_NE(cache.read(dir.path() + "/"), nullptr);  // the same directory
  EXPECT_EQ(cache.readings(), 1);

  // This process's own changes are entered, with no reading.
  cache.before_change(dir.path());
  touch(dir / "NODELIST.008");
  cache.entered(dir.path(), "NODELIST.008", DT_REG);
  cache.before_change(dir.path());
  ASSERT_EQ(unlink((dir / "NODELIST.001").c_str()), 0);
  cache.erased(dir.path(), "NODELIST.001");
  const DirectoryCache::Reading* reading = cache.read(dir.path());
  EXPECT_EQ(present(*reading), std::vector<std::string>{"NODELIST.008"});
  EXPECT_EQ(matching(*reading, "nodelist.001"), std::vector<std::string>{});
  EXPECT_EQ(reading->type(reading->matching("NODELIST.008")[0]), DT_REG);
  // Made again, a name taken out is back.
  cache.before_change(dir.path());
  touch(dir / "NODELIST.001");
  cache.entered(dir.path(), "NODELIST.001", DT_REG);
  reading = cache.read(dir.path());
  EXPECT_EQ(matching(*reading, "nodelist.001"), std::vector<std::string>{"NODELIST.001"});
  EXPECT_EQ(cache.readings(), 1);

  // A change by anyone else makes the directory read again: an entry made,
  // one taken away, and the directory replaced by another of the same name.
  wait_past_last_change(dir.path());
  touch(dir / "nodelist.015");
  reading = cache.read(dir.path());
  EXPECT_TRUE(reading->holds_case_blind("NODELIST.015"));
  EXPECT_EQ(cache.readings(), 2);
  wait_past_last_change(dir.path());
  ASSERT_EQ(unlink((dir / "nodelist.015").c_str()), 0);
  EXPECT_FALSE(cache.read(dir.path())->holds_case_blind("NODELIST.015"));
  EXPECT_EQ(cache.readings(), 3);
  ScratchDir other;
  touch(other / "OTHER");
  const std::string moved = dir.path() + ".away";
  ASSERT_EQ(rename(dir.path().c_str(), moved.c_str()), 0);
  ASSERT_EQ(rename(other.path().c_str(), dir.path().c_str()), 0);
  EXPECT_EQ(present(*cache.read(dir.path())), std::vector<std::string>{"OTHER"});
  ASSERT_EQ(rename(dir.path().c_str(), other.path().c_str()), 0);
  ASSERT_EQ(rename(moved.c_str(), dir.path().c_str()), 0);
  EXPECT_EQ(cache.readings(), 4);

  // A change entered without its directory looked at right before it may
  // have come after another process's: the reading is read again.
  reading = cache.read(dir.path());
  EXPECT_EQ(cache.readings(), 5);
  wait_past_last_change(dir.path());
  touch(dir / "theirs");
  touch(dir / "MINE");
  cache.entered(dir.path(), "MINE", DT_REG);
  reading = cache.read(dir.path());
  EXPECT_TRUE(reading->holds_case_blind("THEIRS"));
  EXPECT_TRUE(reading->holds_case_blind("mine"));
  EXPECT_EQ(cache.readings(), 6);
  // And so is one whose directory another process changed before the look.
  wait_past_last_change(dir.path());
  touch(dir / "theirs.2");
  cache.before_change(dir.path());
  touch(dir / "MINE.2");
  cache.entered(dir.path(), "MINE.2", DT_REG);
  EXPECT_TRUE(cache.read(dir.path())->holds_case_blind("THEIRS.2"));
  EXPECT_EQ(cache.readings(), 7);
}

TEST(DirectoryCache, ADirectoryThatCannotBeReadHasNoReading) {
  ScratchDir dir;
  touch(dir / "plain");
  DirectoryCache cache;
  EXPECT_EQ(cache.read(dir / "missing"), nullptr);
  EXPECT_EQ(cache.read(dir / "plain"), nullptr);
  EXPECT_EQ(cache.readings(), 0);
  // Read once it is there.
  ASSERT_EQ(mkdir((dir / "missing").c_str(), 0777), 0);
  const DirectoryCache::Reading* reading = cache.read(dir / "missing");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->size(), 0u);
}

}  // namespace

}  // namespace zelt
