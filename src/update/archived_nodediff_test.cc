// A pass over an archived nodediff: resolved, its member unpacked into
// memory once, applied, and its archive erased under /K; and the archives
// that cannot be unpacked.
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

namespace zelt {

namespace {

const std::string kOldHeader = ";A Nodelist for Friday, Dec 11, 2026 -- Day number 345 : 1\r\n";
const std::string kHeader = ";A Nodelist for Friday, Dec 18, 2026 -- Day number 352 : 2\r\n";
const std::string kPrevious = kOldHeader + "L1\r\nL2\r\n";
// The first line repeats the header of the list to be changed. Then D1 drops that header, A1 adds
// the new one, C1 copies L1 and D1 drops L2, which leaves kNew.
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
  if (!begin_pass(t.run, 1, files)) return false;
  if (!apply_nodediff(t.run, files)) return false;
  if (t.run.options.erase_old) erase_used_files(t.run, files);
  return true;
}

// A file that cannot be opened gives an empty string, not an error; callers must check for that,
// as the test of unusable archives does.
std::string source_file(const std::string& path) {
  std::ifstream in(std::string(ZELT_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// README before the member and the member's lower-case name show that other members are passed
// over and that case does not matter. NODEDIFF.TXT shares the stem but has no archive extension,
// so it must outlast both rounds.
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
    EXPECT_EQ(t.disk.open_handles, 0);
    if (erase) {
      // The order counts too: the old list is removed first, then the archive itself, not a name
      // from inside it.
      EXPECT_EQ(t.disk.removed, (std::vector<std::string>{"NODELIST.345", "NODEDIFF.Z52"}));
      EXPECT_EQ(names(t), (std::vector<std::string>{"NODEDIFF.TXT", "NODELIST.352"}));
    } else {
      EXPECT_TRUE(t.disk.removed.empty());
      EXPECT_EQ(names(t), (std::vector<std::string>{"NODELIST.345", "NODEDIFF.TXT", "NODEDIFF.Z52",
                                                    "NODELIST.352"}));
    }
  }
}

TEST(ArchivedNodediff, TheMemberIsReadFromMemoryAndWritesNothing) {
  TestRun t(kPass);
  t.disk.add("/in", "").directory = true;
  t.disk.add("/in/NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", kNodediff}}));
  PassFiles files;
  files.input_path = "/in/NODEDIFF.Z52";
  files.input_archived = true;
  files.new_day = 352;
  const int writes = t.disk.write_calls;
  std::unique_ptr<FileHandle> member = unpack_nodediff(t.run, files);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(t.disk.entries.size(), 2u);
  EXPECT_EQ(t.disk.write_calls, writes);
  EXPECT_EQ(member->size(), static_cast<std::int64_t>(kNodediff.size()));
  std::string read(kNodediff.size() + 1, '\0');
  EXPECT_EQ(member->read(read.data(), read.size()), static_cast<long>(kNodediff.size()));
  EXPECT_EQ(read.substr(0, kNodediff.size()), kNodediff);
  EXPECT_TRUE(member->at_eof());
  EXPECT_EQ(member->write("x", 1), -1);  // read-only
  EXPECT_TRUE(member->seek_from_end(-4));
  EXPECT_EQ(member->read(read.data(), 10), 4);
  member->close();
  EXPECT_EQ(member->read(read.data(), 1), -1);
  // Another day than the step's is refused, and says why.
  files.new_day = 52;
  std::string why;
  EXPECT_EQ(unpack_nodediff(t.run, files, &why), nullptr);
  EXPECT_EQ(why, "NODEDIFF.Z52: holds another day");
}

TEST(ArchivedNodediff, AnArchiveThatCannotBeUnpackedIsNoNodediff) {
  struct Case {
    const char* name;
    std::string archive;
  };
  // Each archive has a fitting name and fails for what it holds, so each must end the same way:
  // the run ends with EXIT_NO_NODEDIFF and the disk stays as it was.
  const std::vector<Case> cases = {
      {"checksum wrong", stored_zip_with_bad_crc({"NODEDIFF.352", kNodediff})},
      {"member over the size limit (7z)", source_file("src/archive/testdata/other/too_big.7z")},
      {"member over the size limit (ARC)", source_file("src/archive/testdata/arc/too_big.arc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.archive.empty());
    TestRun t(kPass);
    t.disk.add("NODELIST.345", kPrevious);
    t.disk.add("NODEDIFF.Z52", c.archive);
    const std::vector<std::string> before = names(t);
    bool written = false;
    // The run is expected to end inside run_pass, before the assignment, so `written` keeps its
    // false.
    EXPECT_EQ(exit_code_of([&] { written = run_pass(t); }), EXIT_NO_NODEDIFF);
    EXPECT_FALSE(written);
    EXPECT_EQ(t.screens.calls_starting("error_box"),
              std::vector<std::string>{"error_box Unable to locate a valid NodeDiff!"});
    ASSERT_EQ(t.screens.error_details.size(), 1u);
    // The reason differs from case to case, so only the archive's name is looked for in the
    // detail.
    EXPECT_NE(t.screens.error_details[0].find("NODEDIFF.Z52: "), std::string::npos)
        << t.screens.error_details[0];
    EXPECT_EQ(names(t), before);  // no scratch file, no new list
    EXPECT_EQ(t.disk.bytes("NODEDIFF.Z52"), c.archive);
    EXPECT_EQ(t.disk.open_handles, 0);
  }
}

TEST(ArchivedNodediff, EachArchiveIsReadOnceAPass) {
  TestRun t(kPass);
  t.disk.add("NODELIST.345", kPrevious);
  t.disk.add("NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", kNodediff}}));
  t.disk.add("NODEDIFF.Z45", stored_zip({{"NODEDIFF.345", "old"}}));
  PassFiles files;
  ASSERT_TRUE(begin_pass(t.run, 1, files));
  EXPECT_EQ(t.disk.read_opens, 3);  // each archive, and the list for its first line
  // What the pass decided stands: the member read then is the one applied,
  // whatever became of the file.
  t.disk.find("NODEDIFF.Z52")->data = "replaced by plain text";
  EXPECT_TRUE(apply_nodediff(t.run, files));
  EXPECT_EQ(t.disk.read_opens, 4);  // the list once more, to be applied; no archive again
  EXPECT_EQ(t.disk.bytes("NODELIST.352"), kNew);
  EXPECT_EQ(t.disk.listings, 1);  // one directory, listed once
}

TEST(ArchiveExtension, OneCharacterAndTwoDigits) {
  // The first character may be anything, a digit too, as in N.752; only the last two must be
  // digits.
  for (const char* yes : {"NODEDIFF.Z52", "nodediff.a07", "N.752", "/x.y/ND.R99"}) {
    EXPECT_TRUE(archive_extension(yes)) << yes;
  }
  // Z52 alone has no dot and so no extension, /x.Z52/NODEDIFF has its dot in the directory, and
  // NODEDIFF. has a dot with nothing after it. In 52Z the last character is no digit.
  for (const char* no : {"NODEDIFF.ZIP", "NODEDIFF.Z5", "NODEDIFF.Z520", "NODEDIFF.52Z", "Z52",
                         "/x.Z52/NODEDIFF", "NODEDIFF."}) {
    EXPECT_FALSE(archive_extension(no)) << no;
  }
}

}  // namespace

}  // namespace zelt
