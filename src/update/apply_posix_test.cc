// The pass steps over the real file system, in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testing/posix_support.h"
#include "testing/test_run.h"
#include "update/apply.h"
#include "update/resolve.h"

namespace zelt {

namespace {

// Every name in directory `dir`, hidden ones included.
std::set<std::string> files_in(const ScratchDir& dir) {
  // The listing is turned into a set so that a test can compare the whole directory without regard
  // to order. A leftover temporary file would make the comparison fail.
  std::vector<std::string> names = list_directory(dir.path());
  return {names.begin(), names.end()};
}

// A run whose file system is the real one.
struct PosixRun {
  // Declared before the run, which keeps only a raw pointer to it. Members are destroyed in
  // reverse order, so the file system outlives its user.
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  TestRun t{{.files = files.get(), .stream_buffers = true}};
  Run& run = t.run;
  RecordingScreens& screens = t.screens;
};

const std::string kPrevious = "Header 123\r\nL1\r\nL2\r\n\x1a";
// Against the previous list: D1 drops its header, A1 adds "Header 130", C1 copies L1, D1 drops L2
// and A1 adds L3. The result is kNew, without the Ctrl-Z that ends both inputs.
const std::string kNodediff =
    "Header 123\r\nD1\r\nA1\r\nHeader 130\r\nC1\r\nD1\r\nA1\r\nL3\r\n\x1a";
const std::string kNew = "Header 130\r\nL1\r\nL3\r\n";

// Resolves and applies slot 1 with the files in `dir`, as the pass loop does.
bool run_pass(PosixRun& p, const ScratchDir& dir) {
  p.run.slots.input_nodelist[0] = dir / "nodelist";
  p.run.slots.input_nodediff[0] = dir / "nodediff";
  p.run.slots.output_nodelist[0] = dir / "nodelist";
  PassFiles files;
  if (!begin_pass(p.run, 1, files)) return false;
  return apply_nodediff(p.run, files);
}

TEST(ApplyOnDisk, UpperCaseFilesFoundThroughLowerCaseFields) {
  ScratchDir dir;
  write_text(dir / "NODELIST.123", kPrevious);
  write_text(dir / "NODEDIFF.130", kNodediff);
  PosixRun p;
  p.run.options.ctrl_z = 1;
  ASSERT_TRUE(run_pass(p, dir));
  // The new list gets the name as resolved, in the field's case.
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"NODELIST.123", "NODEDIFF.130", "nodelist.130"}));
  EXPECT_EQ(read_text(dir / "nodelist.130"), kNew + "\x1a");
  EXPECT_EQ(read_text(dir / "NODELIST.123"), kPrevious);
  EXPECT_EQ(read_text(dir / "NODEDIFF.130"), kNodediff);
}

TEST(ApplyOnDisk, QuickCheckFailureLeavesOnlyTheInputs) {
  ScratchDir dir;
  write_text(dir / "nodelist.123", kPrevious);
  // Differs from the previous list's first line in one digit, 124 against 123, so the run ends
  // before C9 is applied.
  write_text(dir / "nodediff.130", "Header 124\r\nC9\r\n");
  PosixRun p;
  p.run.options.quick_crc = 1;
  EXPECT_EQ(exit_code_of([&] { run_pass(p, dir); }), EXIT_CRC_FAILURE);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"nodelist.123", "nodediff.130"}));
}

// The inputs are only read: read-only ones (mode 0444, also for root) are
// used, and /K then keeps them, telling each.
TEST(ApplyOnDisk, ReadOnlyInputsAreUsedAndKept) {
  ScratchDir dir;
  write_text(dir / "nodelist.123", kPrevious);
  write_text(dir / "nodediff.130", kNodediff);
  chmod((dir / "nodelist.123").c_str(), 0444);
  chmod((dir / "nodediff.130").c_str(), 0444);
  PosixRun p;
  p.run.slots.input_nodelist[0] = dir / "nodelist";
  p.run.slots.input_nodediff[0] = dir / "nodediff";
  p.run.slots.output_nodelist[0] = dir / "nodelist";
  PassFiles files;
  ASSERT_TRUE(begin_pass(p.run, 1, files));
  ASSERT_TRUE(apply_nodediff(p.run, files));
  EXPECT_EQ(read_text(dir / "nodelist.130"), kNew);
  erase_used_files(p.run, files);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"nodelist.123", "nodediff.130", "nodelist.130"}));
  EXPECT_EQ(p.screens.error_details,
            (std::vector<std::string>{files.previous_nodelist_path + ": read-only",
                                      files.input_path + ": read-only"}));
}

TEST(ApplyOnDisk, AListThatAppearedMeanwhileIsNotReplaced) {
  ScratchDir dir;
  write_text(dir / "nodelist.123", kPrevious);
  write_text(dir / "nodediff.130", kNodediff);
  PosixRun p;
  PassFiles files;
  p.run.slots.input_nodelist[0] = dir / "nodelist";
  p.run.slots.input_nodediff[0] = dir / "nodediff";
  p.run.slots.output_nodelist[0] = dir / "nodelist";
  ASSERT_TRUE(begin_pass(p.run, 1, files));
  write_text(dir / "nodelist.130", "another run's list");
  EXPECT_FALSE(apply_nodediff(p.run, files));
  EXPECT_TRUE(p.screens.called("error_box Nodelist already exists, continuing to next pass"));
  EXPECT_EQ(read_text(dir / "nodelist.130"), "another run's list");
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"nodelist.123", "nodediff.130", "nodelist.130"}));
}

}  // namespace

}  // namespace zelt
