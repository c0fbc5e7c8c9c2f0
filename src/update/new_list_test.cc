// The one writer of a new list, through both steps that use it: a list made
// from a nodediff (apply_nodediff) and a full list installed
// (install_full_list) end the same way on every outcome of creating, writing
// and committing it, and a step ended early counts for /E and the exit code
// as its StepEnd says.
#include "update/new_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "testing/reference_crc.h"
#include "testing/test_run.h"
#include "update/apply.h"
#include "update/full_list.h"

namespace zelt {

namespace {

const TestRunSetup kPass{.stream_buffers = true};

const std::string kOldHeader = ";A Nodelist for Friday, May 3, 1994 -- Day number 123 : 54321\r\n";
const std::string kHeader = ";A Nodelist for Friday, May 10, 1994 -- Day number 130 : 12345\r\n";
const std::string kPrevious = kOldHeader + "L1\r\nL2\r\n";
const std::string kNodediff = kOldHeader + "D1\r\nA1\r\n" + kHeader + "C1\r\nD1\r\n";
const std::string kMade = kHeader + "L1\r\n";

// A full list of day 130 whose header holds the CRC of its body; `tail` goes
// behind it (a final Ctrl-Z, which the CRC leaves out).
std::string full_list(const std::string& tail = {}) {
  const std::string body = ",1,Hub_130,Town,Sysop,-Unpublished-,300,CM\r\n";
  char header[80];
  std::snprintf(header, sizeof header, ";A Nodelist for day 130 of 1994 : %05u\r\n",
                static_cast<unsigned>(reference_crc(body)));
  return header + body + tail;
}

// One of the two steps that write a new list, with what puts its inputs on
// the disk and names them in the step's files.
struct Writer {
  const char* name;
  std::function<void(TestRun&, PassFiles&)> prepare;
};

std::vector<Writer> writers() {
  return {
      {"made from a nodediff",
       [](TestRun& t, PassFiles& f) {
         t.disk.add("NODELIST.123", kPrevious);
         t.disk.add("NODEDIFF.130", kNodediff);
         f.previous_nodelist_path = "NODELIST.123";
         f.input_path = "NODEDIFF.130";
       }},
      {"installed from a full list",
       [](TestRun& t, PassFiles& f) {
         t.disk.add("/in", "").directory = true;
         t.disk.add("/in/NODELIST.130", full_list());
         f.input_path = "/in/NODELIST.130";
         f.full_list = true;
       }},
  };
}

// Runs the writer's step towards `new_path`.  Returns the exit code the step ended the run with, or
// nullopt; `made` is the step's result.
std::optional<int> run_step(TestRun& t, const Writer& w, const std::string& new_path, bool& made) {
  PassFiles files;
  files.new_nodelist_path = new_path;
  files.new_day = 130;
  files.previous_day = 123;
  w.prepare(t, files);
  made = false;
  return exit_code_of([&] {
    made = files.full_list ? install_full_list(t.run, files) : apply_nodediff(t.run, files);
  });
}

// Whatever ending: no handle open, no temporary left.
void expect_closed(TestRun& t) {
  EXPECT_EQ(t.disk.open_handles, 0);
  EXPECT_EQ(t.disk.uncommitted_files, 0);
}

TEST(NewList, AMadeAndAnInstalledListEndTheSameWay) {
  struct Case {
    const char* name;
    std::function<void(TestRun&)> fault;
    const char* new_path;
    std::optional<int> exit;
    const char* box;  // the error box, or the write-error screen
    std::string detail;
    bool pass_skipped, call_failed;
    const char* left;  // what is under the new name afterwards; null: nothing
  };
  const std::vector<Case> cases = {
      {"another file takes the name at the commit",
       [](TestRun& t) { t.disk.name_taken_at_commit = true; }, "NODELIST.130", std::nullopt,
       "error_box Nodelist already exists, continuing to next pass",
       "NODELIST.130: appeared while it was written", false, false, "appeared meanwhile"},
      {"the commit fails", [](TestRun& t) { t.disk.commit_fails = true; }, "NODELIST.130",
       EXIT_WRITE_ERROR, "disk_write_error", "NODELIST.130: its sync failed: input/output error",
       false, false, nullptr},
      {"a write comes short", [](TestRun& t) { t.disk.write_budget = 10; }, "NODELIST.130",
       EXIT_WRITE_ERROR, "disk_write_error", "NODELIST.130: no space left on device", false, false,
       nullptr},
      {"its directory is missing", [](TestRun&) {}, "NODIR\\NODELIST.130", std::nullopt,
       "error_box Error Creating New NodeList, continuing to next pass",
       "NODIR\\NODELIST.130: directory not found", true, false, nullptr},
      {"the create fails in a system call",
       [](TestRun& t) { t.disk.create_refusal = "input/output error"; }, "NODELIST.130",
       std::nullopt, "error_box Error Creating New NodeList, continuing to next pass",
       "NODELIST.130: input/output error", true, true, nullptr},
      {"its directory may not be examined",
       [](TestRun& t) { t.disk.create_refusal = "directory: permission denied"; }, "NODELIST.130",
       std::nullopt, "error_box Error Creating New NodeList, continuing to next pass",
       "NODELIST.130: directory: permission denied", true, false, nullptr},
      {"its directory cannot be examined in a system call",
       [](TestRun& t) { t.disk.create_refusal = "directory: input/output error"; }, "NODELIST.130",
       std::nullopt, "error_box Error Creating New NodeList, continuing to next pass",
       "NODELIST.130: directory: input/output error", true, true, nullptr},
  };
  for (const Writer& w : writers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      TestRun t(kPass);
      c.fault(t);
      bool made = true;
      EXPECT_EQ(run_step(t, w, c.new_path, made), c.exit);
      EXPECT_FALSE(made);
      EXPECT_TRUE(t.screens.called(c.box));
      EXPECT_EQ(t.screens.error_details, std::vector<std::string>{c.detail});
      EXPECT_EQ(t.run.pass_skipped, c.pass_skipped);
      EXPECT_EQ(t.run.call_failed, c.call_failed);
      const MemoryDisk::Entry* left = t.disk.find(c.new_path);
      if (c.left == nullptr) {
        EXPECT_EQ(left, nullptr);
      } else {
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->data, c.left);
      }
      expect_closed(t);
    }
  }
}

// Under /Z the list gets one final Ctrl-Z: added behind a made list and a
// full list without one, not doubled behind a full list that has it; a
// disk with room for every byte but the Ctrl-Z still gives the whole list.
TEST(NewList, UnderZTheListEndsInOneCtrlZ) {
  const std::vector<Writer> two = writers();
  Writer ends_in_ctrl_z = two[1];
  ends_in_ctrl_z.name = "installed from a full list that ends in its Ctrl-Z";
  ends_in_ctrl_z.prepare = [](TestRun& t, PassFiles& f) {
    t.disk.add("NODELIST.IN", full_list("\x1a"));
    f.input_path = "NODELIST.IN";
    f.full_list = true;
  };
  struct Case {
    const Writer& writer;
    long write_budget;  // negative: no limit
    std::string written;
  };
  const long made = static_cast<long>(kMade.size());
  const long full = static_cast<long>(full_list().size());
  const std::vector<Case> cases = {
      {two[0], -1, kMade + "\x1a"},
      {two[0], made, kMade},
      {two[1], -1, full_list() + "\x1a"},
      {two[1], full, full_list()},
      {ends_in_ctrl_z, -1, full_list("\x1a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.writer.name) +
                 (c.write_budget < 0 ? "" : ", no room for the Ctrl-Z"));
    TestRun t(kPass);
    t.run.options.ctrl_z = 1;
    t.disk.write_budget = c.write_budget;
    bool made_list = false;
    EXPECT_EQ(run_step(t, c.writer, "NODELIST.130", made_list), std::nullopt);
    EXPECT_TRUE(made_list);
    EXPECT_EQ(t.disk.bytes("NODELIST.130"), c.written);
    EXPECT_TRUE(t.screens.error_details.empty());
    expect_closed(t);
  }
}

// abandon_step: the box, the files closed (a new list not committed goes
// with them), and what the ending counts for.
TEST(NewList, AnAbandonedStepCountsAsItsEndSays) {
  struct Case {
    StepEnd end;
    bool pass_skipped, call_failed;
  };
  for (const Case& c :
       {Case{StepEnd::NOT_COUNTED, false, false}, Case{StepEnd::FILE_UNUSABLE, true, false},
        Case{StepEnd::CALL_FAILED, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.end));
    TestRun t(kPass);
    t.disk.add("NODELIST.123", kPrevious);
    std::unique_ptr<FileHandle> input = t.run.platform.files.open_for_reading("NODELIST.123");
    std::unique_ptr<NewList> list = NewList::create(t.run, "NODELIST.130");
    ASSERT_NE(list, nullptr);
    const std::string half = "half a list";
    list->write(reinterpret_cast<const std::uint8_t*>(half.data()), half.size());
    EXPECT_FALSE(abandon_step(t.run, kNodediffError, "NODEDIFF.130: why", c.end));
    EXPECT_EQ(t.screens.calls,
              std::vector<std::string>{std::string("error_box ") + kNodediffError});
    EXPECT_EQ(t.screens.error_details, std::vector<std::string>{"NODEDIFF.130: why"});
    EXPECT_EQ(t.run.pass_skipped, c.pass_skipped);
    EXPECT_EQ(t.run.call_failed, c.call_failed);
    EXPECT_EQ(t.disk.find("NODELIST.130"), nullptr);
    expect_closed(t);
  }
}

}  // namespace

}  // namespace zelt
