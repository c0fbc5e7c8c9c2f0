// A pass over an archived nodediff: resolved, unpacked into a scratch file,
// applied, and its archive erased under /K; and the unpackings that fail.
#include "update/archived_nodediff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/apply.h"
#include "update/resolve.h"

namespace {

const std::string kOldHeader = ";A Nodelist for Friday, Dec 11, 2026 -- Day number 345 : 1\r\n";
const std::string kHeader = ";A Nodelist for Friday, Dec 18, 2026 -- Day number 352 : 2\r\n";
const std::string kPrevious = kOldHeader + "L1\r\nL2\r\n";
const std::string kNodediff = kOldHeader + "D1\r\nA1\r\n" + kHeader + "C1\r\nD1\r\n";
const std::string kNew = kHeader + "L1\r\n";

const TestRunSetup kPass{.stream_buffers = true};

// The names on the disk, in directory order.
std::vector<std::string> names(TestRun& t) {
  std::vector<std::string> out;
  for (const MemoryDisk::Entry& e : t.disk.entries) out.push_back(e.path);
  return out;
}

// Resolves slot 1, applies and (under /K) erases, as a pass does.  Returns
// whether the new list was written.
bool run_pass(TestRun& t) {
  PassFiles files;
  if (!resolve_pass_files(t.run, 1, files)) return false;
  if (!apply_nodediff(t.run, files)) return false;
  if (t.run.options.erase_old) erase_used_files(t.run, files);
  return true;
}

std::string source_file(const std::string& path) {
  std::ifstream in(std::string(ZELT_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ArchivedNodediff, APassReadsTheMemberAndErasesOnlyTheArchive) {
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "/K" : "no /K");
    TestRun t(kPass);
    t.run.options.quick_crc = 1;
    t.run.options.erase_old = erase;
    t.disk.add("NODELIST.345", kPrevious);
    t.disk.add("NODEDIFF.TXT", "not this");
    t.disk.add("NODEDIFF.Z52", stored_zip({{"README", "x"}, {"nodediff.352", kNodediff}}));
    ASSERT_TRUE(run_pass(t));
    EXPECT_EQ(t.disk.bytes("NODELIST.352"), kNew);
    EXPECT_EQ(t.screens.calls_starting("show_pass_names"),
              std::vector<std::string>{"show_pass_names NODELIST.345|NODEDIFF.Z52|NODELIST.352"});
    EXPECT_EQ(t.disk.temporaries_made, 1);
    EXPECT_EQ(t.disk.open_handles, 0);
    if (erase) {
      EXPECT_EQ(t.disk.removed, (std::vector<std::string>{"NODELIST.345", "NODEDIFF.Z52"}));
      EXPECT_EQ(names(t), (std::vector<std::string>{"NODEDIFF.TXT", "NODELIST.352"}));
    } else {
      EXPECT_TRUE(t.disk.removed.empty());
      EXPECT_EQ(names(t), (std::vector<std::string>{"NODELIST.345", "NODEDIFF.TXT", "NODEDIFF.Z52",
                                                    "NODELIST.352"}));
    }
  }
}

TEST(ArchivedNodediff, TheScratchFileIsHiddenBesideTheArchiveWhileThePassRuns) {
  TestRun t(kPass);
  t.disk.add("/in", "").directory = true;
  t.disk.add("/in/NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", kNodediff}}));
  PassFiles files;
  files.nodediff_path = "/in/NODEDIFF.Z52";
  files.nodediff_archived = true;
  files.new_day = 352;
  std::unique_ptr<FileHandle> scratch = unpack_nodediff(t.run, files);
  ASSERT_NE(scratch, nullptr);
  ASSERT_EQ(t.disk.entries.size(), 3u);
  const std::string path = t.disk.entries.back().path;
  EXPECT_EQ(path.rfind("/in/.", 0), 0u) << path;
  EXPECT_TRUE(t.disk.find_files("/in/*.*").size() == 1);
  EXPECT_EQ(t.disk.bytes(path), kNodediff);
  char first[4] = {};
  EXPECT_EQ(scratch->read(first, 3), 3);  // read from its start
  EXPECT_EQ(std::string(first), ";A ");
  scratch.reset();
  EXPECT_EQ(t.disk.find(path), nullptr);
  // Another day than the pass's is refused.
  files.new_day = 52;
  EXPECT_EQ(unpack_nodediff(t.run, files), nullptr);
  EXPECT_EQ(t.disk.entries.size(), 2u);
}

TEST(ArchivedNodediff, AFailedUnpackingEndsThePassAndLeavesNothing) {
  struct Case {
    const char* name;
    std::string archive;
    long disk_budget = -1;  // bytes the disk still takes
  };
  const std::vector<Case> cases = {
      {"checksum wrong", stored_zip_with_bad_crc({"NODEDIFF.352", kNodediff})},
      {"member over the size limit (7z)", source_file("src/archive/testdata/other/too_big.7z")},
      {"member over the size limit (ARC)", source_file("src/archive/testdata/arc/too_big.arc")},
      {"disk full while unpacking", stored_zip({{"NODEDIFF.352", kNodediff}}), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.archive.empty());
    TestRun t(kPass);
    t.disk.write_budget = c.disk_budget;
    t.disk.add("NODELIST.345", kPrevious);
    t.disk.add("NODEDIFF.Z52", c.archive);
    const std::vector<std::string> before = names(t);
    std::optional<int> exit;
    bool written = true;
    exit = exit_code_of([&] { written = run_pass(t); });
    EXPECT_EQ(exit, std::nullopt);
    EXPECT_FALSE(written);
    EXPECT_EQ(
        t.screens.calls_starting("error_box"),
        std::vector<std::string>{"error_box Error loading NodeDiff, continuing to next pass"});
    EXPECT_TRUE(t.run.pass_skipped);
    EXPECT_EQ(t.disk.temporaries_made, 1);
    EXPECT_EQ(names(t), before);  // no scratch file, no new list
    EXPECT_EQ(t.disk.bytes("NODELIST.345"), kPrevious);
    EXPECT_EQ(t.disk.bytes("NODEDIFF.Z52"), c.archive);
    EXPECT_EQ(t.disk.open_handles, 0);
    EXPECT_EQ(t.disk.uncommitted_files, 0);
  }
}

TEST(ArchivedNodediff, AnArchiveGoneBeforeItsPassEndsThePass) {
  TestRun t(kPass);
  t.disk.add("NODELIST.345", kPrevious);
  t.disk.add("NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", kNodediff}}));
  PassFiles files;
  ASSERT_TRUE(resolve_pass_files(t.run, 1, files));
  t.disk.find("NODEDIFF.Z52")->data = "replaced by plain text";
  EXPECT_FALSE(apply_nodediff(t.run, files));
  EXPECT_TRUE(t.screens.called("error_box Error loading NodeDiff, continuing to next pass"));
  EXPECT_EQ(t.disk.temporaries_made, 0);
  EXPECT_EQ(t.disk.find("NODELIST.352"), nullptr);
}

TEST(ArchiveExtension, OneCharacterAndTwoDigits) {
  for (const char* yes : {"NODEDIFF.Z52", "nodediff.a07", "N.752", "/x.y/ND.R99"}) {
    EXPECT_TRUE(archive_extension(yes)) << yes;
  }
  for (const char* no : {"NODEDIFF.ZIP", "NODEDIFF.Z5", "NODEDIFF.Z520", "NODEDIFF.52Z", "Z52",
                         "/x.Z52/NODEDIFF", "NODEDIFF."}) {
    EXPECT_FALSE(archive_extension(no)) << no;
  }
}

}  // namespace
