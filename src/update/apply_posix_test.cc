// The pass steps over the real file system, in a scratch directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "base/endings.h"
#include "update/apply.h"
#include "update/resolve.h"
#include "update/test_run.h"

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/zelt-update-XXXXXX";
    path = mkdtemp(name);
  }
  ~ScratchDir() {
    for (const std::string& f : files()) unlink((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  void put(const std::string& name, const std::string& data) const {
    std::ofstream(path + "/" + name, std::ios::binary) << data;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Every name in the directory, hidden ones included.
  std::set<std::string> files() const {
    std::set<std::string> names;
    DIR* dir = opendir(path.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    if (dir) closedir(dir);
    return names;
  }
  std::string path;
};

// A Run whose file system is the real one.
struct PosixRun {
  PosixRun() {
    run.run_date.year = 1994;
    run.buffers.nodediff_buffer = memory.allocate(kStreamBufferSize, false);
    run.buffers.prev_nodelist_buffer = memory.allocate(kStreamBufferSize, false);
  }
  ~PosixRun() { release_stream_buffers(run); }
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  FakeClock clock;
  FakeProgramRunner programs;
  HeapAllocator memory;
  RecordingScreens screens;
  Run run{Platform{*files, clock, programs, memory}, screens};
};

const std::string kPrevious = "Header 123\r\nL1\r\nL2\r\n\x1a";
const std::string kNodediff =
    "Header 123\r\nD1\r\nA1\r\nHeader 130\r\nC1\r\nD1\r\nA1\r\nL3\r\n\x1a";
const std::string kNew = "Header 130\r\nL1\r\nL3\r\n";

// Resolves and applies slot 1 with the files in `dir`, as the pass loop does.
bool run_pass(PosixRun& p, const ScratchDir& dir) {
  p.run.slots.input_nodelist[0] = dir.path + "/nodelist";
  p.run.slots.input_nodediff[0] = dir.path + "/nodediff";
  p.run.slots.output_nodelist[0] = dir.path + "/nodelist";
  PassFiles files;
  if (!resolve_pass_files(p.run, 1, files)) return false;
  return apply_nodediff(p.run, files);
}

TEST(ApplyOnDisk, UpperCaseFilesFoundThroughLowerCaseFields) {
  ScratchDir dir;
  dir.put("NODELIST.123", kPrevious);
  dir.put("NODEDIFF.130", kNodediff);
  PosixRun p;
  p.run.options.ctrl_z = 1;
  ASSERT_TRUE(run_pass(p, dir));
  // The new list gets the name as resolved, in the field's case.
  EXPECT_EQ(dir.files(), (std::set<std::string>{"NODELIST.123", "NODEDIFF.130", "nodelist.130"}));
  EXPECT_EQ(dir.get("nodelist.130"), kNew + "\x1a");
  EXPECT_EQ(dir.get("NODELIST.123"), kPrevious);
  EXPECT_EQ(dir.get("NODEDIFF.130"), kNodediff);
}

TEST(ApplyOnDisk, QuickCheckFailureLeavesOnlyTheInputs) {
  ScratchDir dir;
  dir.put("nodelist.123", kPrevious);
  dir.put("nodediff.130", "Header 124\r\nC9\r\n");
  PosixRun p;
  p.run.options.quick_crc = 1;
  EXPECT_EQ(exit_code_of([&] { run_pass(p, dir); }), EXIT_CRC_FAILURE);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"nodelist.123", "nodediff.130"}));
}

TEST(ApplyOnDisk, ReadOnlyInputEndsThePassWithoutANewList) {
  ScratchDir dir;
  dir.put("nodelist.123", kPrevious);
  dir.put("nodediff.130", kNodediff);
  chmod((dir.path + "/nodelist.123").c_str(), 0444);
  PosixRun p;
  EXPECT_FALSE(run_pass(p, dir));
  EXPECT_TRUE(
      p.screens.called("error_box Error loading Previous NodeList, continuing to next pass"));
  EXPECT_EQ(dir.files(), (std::set<std::string>{"nodelist.123", "nodediff.130"}));
}

TEST(ApplyOnDisk, AListThatAppearedMeanwhileIsNotReplaced) {
  ScratchDir dir;
  dir.put("nodelist.123", kPrevious);
  dir.put("nodediff.130", kNodediff);
  PosixRun p;
  PassFiles files;
  p.run.slots.input_nodelist[0] = dir.path + "/nodelist";
  p.run.slots.input_nodediff[0] = dir.path + "/nodediff";
  p.run.slots.output_nodelist[0] = dir.path + "/nodelist";
  ASSERT_TRUE(resolve_pass_files(p.run, 1, files));
  dir.put("nodelist.130", "another run's list");
  EXPECT_FALSE(apply_nodediff(p.run, files));
  EXPECT_TRUE(p.screens.called("error_box Nodelist already exists, continuing to next pass"));
  EXPECT_EQ(dir.get("nodelist.130"), "another run's list");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"nodelist.123", "nodediff.130", "nodelist.130"}));
}

}  // namespace
