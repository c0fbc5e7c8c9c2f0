#include "update/apply.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "testing/test_run.h"

namespace zelt {

namespace {

const std::string kHeader = ";A Nodelist for Friday, May 10, 1994 -- Day number 130 : 12345\r\n";
const std::string kOldHeader = ";A Nodelist for Friday, May 3, 1994 -- Day number 123 : 54321\r\n";
// Built from the header above it. Strings in one source file are initialised from top to bottom,
// so these definitions cannot be reordered freely.
const std::string kPrevious = kOldHeader + "L1\r\nL2\r\nL3\r\n";
// The first line repeats the old header for the quick check. Then D1 drops that header, A1 adds
// the new one, C1 copies L1, D1 drops L2 and C1 copies L3, which gives kNew.
const std::string kNodediff = kOldHeader + "D1\r\nA1\r\n" + kHeader + "C1\r\nD1\r\nC1\r\n";
const std::string kNew = kHeader + "L1\r\nL3\r\n";

// A run in the middle of its passes: the stream buffers are there.
const TestRunSetup kPass{.stream_buffers = true};

PassFiles default_files() {
  PassFiles f;
  f.previous_nodelist_path = "NODELIST.123";
  f.input_path = "NODEDIFF.130";
  f.new_nodelist_path = "NODELIST.130";
  f.new_day = 130;
  f.previous_day = 123;
  return f;
}

// A disk with the two inputs of the default pass.
void add_inputs(TestRun& t, const std::string& nodediff = kNodediff,
                const std::string& previous = kPrevious) {
  t.disk.add("NODELIST.123", previous);
  t.disk.add("NODEDIFF.130", nodediff);
}

// Checks that the pass left every file closed, no temporary behind, and the
// inputs as they were.
void expect_clean(TestRun& t, const std::string& nodediff = kNodediff,
                  const std::string& previous = kPrevious) {
  // A test that gave add_inputs its own contents must pass the same ones here, or the comparison
  // is made with the defaults. The two ASSERT_NE checks keep the lookups below from going through
  // a null pointer; when one fails, it leaves this helper only, not the calling test.
  EXPECT_EQ(t.disk.open_handles, 0);
  EXPECT_EQ(t.disk.uncommitted_files, 0);
  ASSERT_NE(t.disk.find("NODELIST.123"), nullptr);
  ASSERT_NE(t.disk.find("NODEDIFF.130"), nullptr);
  EXPECT_EQ(t.disk.find("NODELIST.123")->data, previous);
  EXPECT_EQ(t.disk.find("NODEDIFF.130")->data, nodediff);
}

TEST(ApplyNodediff, WritesTheNewListAndClosesEverything) {
  TestRun t(kPass);
  add_inputs(t);
  ASSERT_TRUE(apply_nodediff(t.run, default_files()));
  ASSERT_NE(t.disk.find("NODELIST.130"), nullptr);
  EXPECT_EQ(t.disk.find("NODELIST.130")->data, kNew);
  EXPECT_EQ(t.disk.write_calls, 1);  // the three lines in one write from the output buffer
  EXPECT_EQ(t.screens.calls, std::vector<std::string>{"show_status Processing NodeDiff"});
  expect_clean(t);
}

TEST(ApplyNodediff, ReadsThroughTheStreamBuffers) {
  TestRun t(kPass);
  add_inputs(t);
  ASSERT_TRUE(apply_nodediff(t.run, default_files()));
  // Each input fits into its buffer whole, so after the pass the buffer still starts with the
  // file's bytes. Had a reader kept storage of its own, they would not be there.
  EXPECT_EQ(std::memcmp(t.run.buffers.nodediff_buffer, kNodediff.data(), kNodediff.size()), 0);
  EXPECT_EQ(std::memcmp(t.run.buffers.prev_nodelist_buffer, kPrevious.data(), kPrevious.size()), 0);
}

// The Ctrl-Z is written straight to the new file, past the line writer's buffer. It can only land
// last if the command loop has flushed that buffer before it returns.
TEST(ApplyNodediff, CtrlZGoesBehindTheLastLine) {
  struct Case {
    std::string nodediff, out;
  };
  // The second nodediff is a header with no commands, so no line is copied and the list consists
  // of the Ctrl-Z alone.
  for (const Case& c : {Case{kNodediff, kNew + "\x1a"}, Case{kOldHeader, "\x1a"}}) {
    TestRun t(kPass);
    t.run.options.ctrl_z = 1;
    add_inputs(t, c.nodediff);
    ASSERT_TRUE(apply_nodediff(t.run, default_files()));
    EXPECT_EQ(t.disk.find("NODELIST.130")->data, c.out);
  }
  // Without /Z the same nodediff gives a list of zero bytes, which is still committed and counts
  // as success.
  TestRun t(kPass);
  add_inputs(t, kOldHeader);
  ASSERT_TRUE(apply_nodediff(t.run, default_files()));
  EXPECT_EQ(t.disk.find("NODELIST.130")->data, "");
}

// The inputs are only read: a read-only nodediff or previous list (a file
// nobody may write) is used like any other, through read-only opens.
TEST(ApplyNodediff, ReadOnlyInputsAreUsed) {
  for (const char* read_only : {"NODEDIFF.130", "NODELIST.123"}) {
    SCOPED_TRACE(read_only);
    TestRun t(kPass);
    add_inputs(t);
    t.disk.find(read_only)->read_only = true;
    ASSERT_TRUE(apply_nodediff(t.run, default_files()));
    EXPECT_EQ(t.disk.bytes("NODELIST.130"), kNew);
    EXPECT_EQ(t.disk.read_opens, 2);  // both inputs, neither for writing
    EXPECT_EQ(t.disk.opens, 2);
    EXPECT_TRUE(t.screens.error_details.empty());
    expect_clean(t);
  }
}

TEST(ApplyNodediff, FileThatCannotBeOpenedEndsThePass) {
  struct Case {
    const char* name;
    const char* missing;  // entry left out
    std::string new_path;
    std::string message;
    std::string detail;  // the file and why
  };
  const std::vector<Case> cases = {
      {"missing nodediff", "NODEDIFF.130", "NODELIST.130",
       "Error loading NodeDiff, continuing to next pass", "NODEDIFF.130: not found"},
      {"missing previous", "NODELIST.123", "NODELIST.130",
       "Error loading Previous NodeList, continuing to next pass", "NODELIST.123: not found"},
      {"new list's directory missing", "", "NODIR\\NODELIST.130",
       "Error Creating New NodeList, continuing to next pass",
       "NODIR\\NODELIST.130: directory not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPass);
    add_inputs(t);
    if (*c.missing) t.disk.remove(c.missing);
    PassFiles files = default_files();
    files.new_nodelist_path = c.new_path;
    EXPECT_FALSE(apply_nodediff(t.run, files));
    EXPECT_EQ(t.screens.calls, std::vector<std::string>{"error_box " + c.message});
    EXPECT_EQ(t.screens.error_details, std::vector<std::string>{c.detail});
    EXPECT_TRUE(t.run.pass_skipped);  // what /E reports
    EXPECT_EQ(t.disk.find(c.new_path), nullptr);
    EXPECT_EQ(t.disk.open_handles, 0);
    EXPECT_EQ(t.disk.uncommitted_files, 0);
  }
}

TEST(ApplyNodediff, QuickCheckPassesOnFirstLinesEqualButForCase) {
  std::string lower = kOldHeader;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A bare LF ends the line as CR LF does: text streams drop the CR.
  lower.replace(lower.size() - 2, 2, "\n");
  // C4 copies the header and L1 to L3, all of the previous list. The output therefore has the
  // header in its original case, taken from the previous list and not from the nodediff.
  const std::string nodediff = lower + "C4\r\n";
  TestRun t(kPass);
  t.run.options.quick_crc = 1;
  add_inputs(t, nodediff);
  ASSERT_TRUE(apply_nodediff(t.run, default_files()));
  EXPECT_FALSE(t.run.pass_skipped);
  // Both inputs were read again from their start: the whole old list is copied.
  EXPECT_EQ(t.disk.find("NODELIST.130")->data, kPrevious);
  EXPECT_EQ(t.screens.calls, (std::vector<std::string>{"show_status Performing QuickCRC",
                                                       "show_status Processing NodeDiff"}));
  expect_clean(t, nodediff);
}

TEST(ApplyNodediff, QuickCheckFailureEndsTheRunWithoutANewList) {
  struct Case {
    const char* name;
    std::string nodediff, previous;
  };
  std::string digit = kOldHeader;
  // Turns day 123 into 223. The length stays the same, so only the text comparison can notice.
  digit[digit.find("123")] = '2';
  // The check compares three things: whether there is a first line, whether it ended in a line
  // feed, and its text without regard to ASCII case. In the last two cases the text is equal and
  // only the line feed is missing.
  const std::vector<Case> cases = {
      {"one digit differs", digit + "C4\r\n", kPrevious},
      {"accented letters are not folded", "\xc3\xa9\r\nC1\r\n", "\xc3\x89\r\nx\r\n"},
      {"empty nodediff", "", kPrevious},
      {"no line against an empty line", "", "\r\nL1\r\n"},
      {"a first line that ends the file without its line feed",
       kOldHeader.substr(0, kOldHeader.size() - 2), kPrevious},
      {"the same, cut off by a Ctrl-Z", kOldHeader.substr(0, kOldHeader.size() - 2) + "\x1a",
       kPrevious},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPass);
    t.run.options.quick_crc = 1;
    add_inputs(t, c.nodediff, c.previous);
    // The new file already exists as a temporary when the quick check runs, and the check closes
    // nothing itself before ending the run. The expect_clean below shows that the ending takes
    // care of both.
    EXPECT_EQ(exit_code_of([&] { apply_nodediff(t.run, default_files()); }), EXIT_CRC_FAILURE);
    EXPECT_EQ(t.screens.calls, (std::vector<std::string>{"show_status Performing QuickCRC",
                                                         "error_box Quick CRC Failure"}));
    EXPECT_EQ(t.screens.error_details,
              std::vector<std::string>{"NODEDIFF.130 and NODELIST.123: their first lines differ"});
    EXPECT_EQ(t.disk.find("NODELIST.130"), nullptr);
    expect_clean(t, c.nodediff, c.previous);
  }
}

TEST(ApplyNodediff, WriteFailureLeavesNoNewList) {
  struct Case {
    const char* name;
    long budget;
    bool ctrl_z;
    bool commit_fails;
    std::string detail;  // the file and why
  };
  const std::string full = "NODELIST.130: no space left on device";
  const std::string sync = "NODELIST.130: its sync failed: input/output error";
  const std::vector<Case> cases = {
      {"first line", 0, false, false, full},
      {"middle of the list", static_cast<long>(kHeader.size()) + 2, false, false, full},
      {"flush at commit", -1, false, true, sync},
      {"flush at commit under /Z", -1, true, true, sync},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPass);
    add_inputs(t);
    t.disk.write_budget = c.budget;
    t.disk.commit_fails = c.commit_fails;
    t.run.options.ctrl_z = c.ctrl_z ? 1 : 0;
    EXPECT_EQ(exit_code_of([&] { apply_nodediff(t.run, default_files()); }), EXIT_WRITE_ERROR);
    EXPECT_TRUE(t.screens.called("disk_write_error"));
    EXPECT_EQ(t.screens.error_details, std::vector<std::string>{c.detail});
    EXPECT_EQ(t.disk.find("NODELIST.130"), nullptr);
    expect_clean(t);
  }
}

TEST(ApplyNodediff, ListWithoutRoomForItsCtrlZIsCommittedWhole) {
  TestRun t(kPass);
  add_inputs(t);
  t.disk.write_budget = static_cast<long>(kNew.size());  // every line, not the Ctrl-Z
  t.run.options.ctrl_z = 1;
  // The lines use up the budget exactly, so the Ctrl-Z is refused. Its result is not looked at,
  // and the commit goes ahead with a complete list.
  ASSERT_TRUE(apply_nodediff(t.run, default_files()));
  EXPECT_FALSE(t.screens.called("disk_write_error"));
  ASSERT_NE(t.disk.find("NODELIST.130"), nullptr);
  EXPECT_EQ(t.disk.find("NODELIST.130")->data, kNew);
  expect_clean(t);
}

TEST(ApplyNodediff, ReadFailureLeavesNoNewList) {
  struct Case {
    const char* name;
    const char* file;
    long fail_after;
    bool quick;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"nodediff midway", "NODEDIFF.130", static_cast<long>(kOldHeader.size()) + 4, false,
       "Error loading NodeDiff, continuing to next pass"},
      {"previous midway", "NODELIST.123", static_cast<long>(kOldHeader.size()) + 4, false,
       "Error loading Previous NodeList, continuing to next pass"},
      {"nodediff in the quick check", "NODEDIFF.130", 0, true,
       "Error loading NodeDiff, continuing to next pass"},
      {"previous in the quick check", "NODELIST.123", 0, true,
       "Error loading Previous NodeList, continuing to next pass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPass);
    add_inputs(t);
    t.run.options.quick_crc = c.quick ? 1 : 0;
    t.disk.find(c.file)->fail_reads_after = c.fail_after;
    EXPECT_FALSE(apply_nodediff(t.run, default_files()));
    EXPECT_TRUE(t.screens.called("error_box " + c.message));
    EXPECT_EQ(t.screens.error_details,
              std::vector<std::string>{std::string(c.file) + ": read error: input/output error"});
    EXPECT_TRUE(t.run.pass_skipped);
    EXPECT_EQ(t.disk.find("NODELIST.130"), nullptr);
    expect_clean(t);
  }
}

TEST(ApplyNodediff, NameTakenAtCommitSkipsThePass) {
  TestRun t(kPass);
  add_inputs(t);
  t.disk.name_taken_at_commit = true;
  EXPECT_FALSE(apply_nodediff(t.run, default_files()));
  EXPECT_TRUE(t.screens.called("error_box Nodelist already exists, continuing to next pass"));
  EXPECT_FALSE(t.run.pass_skipped);  // that week's list is there: not for /E
  EXPECT_EQ(t.screens.error_details,
            std::vector<std::string>{"NODELIST.130: appeared while it was written"});
  // The simulated disk puts this text under the name at commit time. Finding it unchanged shows
  // that the finished list did not replace it.
  EXPECT_EQ(t.disk.find("NODELIST.130")->data, "appeared meanwhile");
  expect_clean(t);
}

TEST(EraseUsedFiles, DeletesBothInputsAndNeverTheNewList) {
  TestRun t(kPass);
  add_inputs(t);
  t.disk.add("NODELIST.130", kNew);
  erase_used_files(t.run, default_files());
  // The entries are in order of removal: previous nodelist first, then nodediff.
  EXPECT_EQ(t.disk.removed, (std::vector<std::string>{"NODELIST.123", "NODEDIFF.130"}));
  EXPECT_NE(t.disk.find("NODELIST.130"), nullptr);
  EXPECT_EQ(t.screens.calls, std::vector<std::string>{"show_status Erasing Old Files"});
  // Files already gone: nothing is shown.
  erase_used_files(t.run, default_files());
  // The calls add up over both runs. The status comes before the removals and so appears again,
  // but files that are missing bring no error box.
  EXPECT_EQ(t.screens.calls, (std::vector<std::string>{"show_status Erasing Old Files",
                                                       "show_status Erasing Old Files"}));
}

// A file /K may not erase (read-only: its owner's mark to keep it) stays, and
// its box names it and why; the other input goes, the run goes on (no
// ending, nothing for /E).
TEST(EraseUsedFiles, AFileThatStaysIsToldAndTheOtherGoes) {
  for (const char* kept : {"NODELIST.123", "NODEDIFF.130"}) {
    SCOPED_TRACE(kept);
    TestRun t(kPass);
    add_inputs(t);
    t.disk.find(kept)->read_only = true;
    EXPECT_EQ(exit_code_of([&] { erase_used_files(t.run, default_files()); }), std::nullopt);
    EXPECT_NE(t.disk.find(kept), nullptr);
    EXPECT_EQ(t.disk.removed.size(), 1u);
    EXPECT_NE(t.disk.removed[0], kept);
    EXPECT_EQ(t.screens.calls, (std::vector<std::string>{"show_status Erasing Old Files",
                                                         "error_box Old file kept, not erased"}));
    EXPECT_EQ(t.screens.error_details, std::vector<std::string>{std::string(kept) + ": read-only"});
    EXPECT_FALSE(t.run.pass_skipped);
  }
}

}  // namespace

}  // namespace zelt
