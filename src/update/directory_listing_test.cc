#include "update/directory_listing.h"

#include <gtest/gtest.h>

#include "testing/memory_disk.h"

namespace zelt {

namespace {

TEST(DirectoryListing, SplitsPathsAsTheProgramWritesThem) {
  EXPECT_EQ(DirectoryListing::directory_of("C:\\NL\\NODEDIFF.*"), "C:\\NL\\");
  EXPECT_EQ(DirectoryListing::directory_of("/fido/in/NODEDIFF.Z52"), "/fido/in/");
  EXPECT_EQ(DirectoryListing::directory_of("C:NODEDIFF.*"), "C:");
  EXPECT_EQ(DirectoryListing::directory_of("NODEDIFF.*"), "");
}

TEST(DirectoryListing, ReadsEachDirectoryOnceAndAnswersCaseBlind) {
  MemoryDisk disk;
  disk.add("\\NL", "").directory = true;
  disk.add("\\NL\\nodelist.345", "");
  disk.add("\\NL\\NODELIST.345", "");
  disk.add("\\NL\\NODELIST.352", "").directory = true;
  disk.add("nodediff.352", "");
  DirectoryListing listing(disk);
  // The exact spelling first, else the first case-blind one.
  EXPECT_EQ(listing.find("C:\\NL\\NODELIST.345"), "C:\\NL\\NODELIST.345");
  EXPECT_EQ(listing.find("/nl/Nodelist.345"), "/nl/nodelist.345");
  EXPECT_EQ(listing.find("NODEDIFF.352"), "nodediff.352");
  // A directory exists, but is no ordinary file.
  EXPECT_TRUE(listing.exists("\\NL\\nodelist.352"));
  EXPECT_EQ(listing.find("\\NL\\nodelist.352", true), std::nullopt);
  EXPECT_EQ(listing.ordinary_files("/NL/"),
            (std::vector<std::string>{"nodelist.345", "NODELIST.345"}));
  EXPECT_FALSE(listing.exists("\\NL\\NODELIST.359"));
  EXPECT_EQ(disk.listings, 2);
  // What the pass makes and erases through the file system is found (or
  // missed) at once, without reading again.
  std::unique_ptr<NewFile> made = disk.create_new("\\NL\\NODELIST.359");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->commit(), NewFile::Commit::DONE);
  EXPECT_EQ(listing.find("\\nl\\nodelist.359"), "\\nl\\NODELIST.359");
  ASSERT_TRUE(disk.remove("\\NL\\NODELIST.345"));
  EXPECT_EQ(listing.find("\\NL\\NODELIST.345"), "\\NL\\nodelist.345");
  EXPECT_EQ(listing.ordinary_files("\\NL\\"),
            (std::vector<std::string>{"nodelist.345", "NODELIST.359"}));
  EXPECT_EQ(disk.listings, 2);
  // A file another process adds is seen, by reading the directory again.
  disk.add("\\NL\\NODELIST.366", "");
  EXPECT_EQ(listing.find("\\NL\\nodelist.366"), "\\NL\\NODELIST.366");
  EXPECT_EQ(disk.listings, 3);
}

}  // namespace

}  // namespace zelt
