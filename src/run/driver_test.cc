#include "run/driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <optional>

#include "base/exit_codes.h"
#include "run/command_line.h"
#include "testing/test_run.h"
#include "update/new_list.h"

namespace zelt {

namespace {

// Pass steps that record what the loop asked for into the screens' call log
// (so one log shows the whole order) and behave as each test says.  A step's
// new list is named by its day, so that each step's log names its week.
class FakePassSteps {
 public:
  // Keeps a reference to the log, and the functions made by table() capture this object, so both
  // must outlive the run.
  explicit FakePassSteps(RecordingScreens& log) : log_(log) {}

  std::function<bool(Run&, int)> resolve = [](zelt::Run&, int) { return true; };
  std::function<bool(Run&, int)> apply = [](zelt::Run&, int) { return true; };
  std::function<void(Run&, int)> verify = [](zelt::Run&, int) {};
  // By default no pass has a following week.
  std::function<bool(Run&, PassFiles&)> following = [](zelt::Run&, PassFiles&) { return false; };
  std::function<bool(Run&, int)> begin = [](zelt::Run&, int) { return true; };
  // The nodediff each slot's resolution names (none when not given).
  std::map<int, std::string> nodediffs;
  std::vector<const char*> buffers_seen;

  // The table the pass loop calls.
  PassSteps table() {
    PassSteps steps;
    // The files are named once `resolve` has said yes or no, as a
    // resolution names them when it is done.
    steps.begin_pass = [this](zelt::Run& run, int slot, PassFiles& files) {
      log_.calls.push_back("resolve " + std::to_string(slot));
      buffers_seen.push_back(run.buffers.nodediff_buffer);
      const bool go = resolve(run, slot);
      files.new_day = static_cast<std::int16_t>(slot);
      files.new_nodelist_path = std::to_string(files.new_day);
      files.input_path = nodediffs[slot];
      return go;
    };
    steps.make_new_list = [this](zelt::Run& run, const PassFiles& files) {
      log_.calls.push_back("apply " + std::to_string(files.new_day));
      return apply(run, files.new_day);
    };
    steps.verify_new_nodelist = [this](zelt::Run& run, const std::string& path) {
      log_.calls.push_back("verify " + path);
      verify(run, std::stoi(path));
    };
    steps.erase_used_files = [this](zelt::Run&, const PassFiles& files) {
      log_.calls.push_back("erase " + std::to_string(files.new_day));
    };
    steps.next_step = [this](zelt::Run& run, PassFiles& files) {
      const bool found = following(run, files);
      files.new_nodelist_path = std::to_string(files.new_day);
      if (found) log_.calls.push_back("following " + std::to_string(files.new_day));
      return found;
    };
    steps.begin_step = [this](zelt::Run& run, const PassFiles& files) {
      return begin(run, files.new_day);
    };
    return steps;
  }

 private:
  RecordingScreens& log_;
};

struct Fixture : TestRun {
  // With 1, 2 or 3 that allocation of the run fails; the default 0 lets the three buffer
  // allocations succeed.
  explicit Fixture(int fail_allocation_at = 0)
      : TestRun({.fail_allocation_at = fail_allocation_at}) {}

  // Built from the base's log, which exists by now because bases are constructed before members.
  FakePassSteps steps{screens};

  // Reads `args` as main does and runs zelt; the exit code it ended with.
  int run_with(const std::vector<std::string>& args) {
    const CommandLine line = parse_command_line(args, disk);
    run.options = line.options;
    run.slots = line.slots;
    // An empty result means that run_zelt came back to its caller, which breaks its [[noreturn]]
    // promise. That is reported as a test failure, and -1 lets the test carry on to its other
    // checks.
    std::optional<int> code = exit_code_of([&] { run_zelt(run, line.end, steps.table()); });
    if (!code) ADD_FAILURE() << "run_zelt returned";
    return code.value_or(-1);
  }

  // The calls after open_main_window, i.e. those of the passes and the end.
  std::vector<std::string> after_start() const {
    // When the window was never opened the result is empty; the check on `it` also avoids stepping
    // past the end of the log.
    auto it = std::find(screens.calls.begin(), screens.calls.end(), "open_main_window");
    return {it == screens.calls.end() ? it : it + 1, screens.calls.end()};
  }
};

using Calls = std::vector<std::string>;

// Without arguments there is one pass with neither verify nor erase, and three allocations in the
// whole run. The run date is taken from the clock, here in 1993.
TEST(Driver, StartUpOrderAndPlainEnd) {
  Fixture f;
  f.clock.now = LocalTime{1993, 12, 31, 23, 59, 58};
  EXPECT_EQ(f.run_with({}), EXIT_OK);
  EXPECT_EQ(f.screens.calls,
            (Calls{"screen_init", "open_main_window", "resolve 1", "apply 1", "screen_shutdown"}));
  EXPECT_EQ(f.run.run_date.year, 1993);
  EXPECT_EQ(f.memory.allocations(), 3);
}

// The help word wins although switches stand on both sides of it. No buffers are allocated and no
// pass starts, yet the screen is still shut down.
TEST(Driver, AHelpWordShowsTheHelpScreenAndNothingElse) {
  Fixture f;
  EXPECT_EQ(f.run_with({"/M", "/?", "/K"}), EXIT_OK);
  EXPECT_EQ(f.screens.calls, (Calls{"show_help", "screen_shutdown"}));
  EXPECT_EQ(f.memory.allocations(), 0);
}

// The log must hold this one call: with no screen_init there is no screen_shutdown either.
TEST(Driver, VersionIsWrittenWithNothingDrawnOrAllocated) {
  Fixture f;
  EXPECT_EQ(f.run_with({"/C", "--version", "/K"}), EXIT_OK);
  EXPECT_EQ(f.screens.calls, (Calls{"show_version"}));
  EXPECT_EQ(f.memory.allocations(), 0);
}

// A failed write replaces the EXIT_OK that both words otherwise end with, and still no window is
// opened or buffer allocated.
TEST(Driver, HelpOrVersionThatCannotBeWrittenEndsWithOutputLost) {
  for (const char* word : {"HELP", "--version"}) {
    SCOPED_TRACE(word);
    Fixture f;
    f.screens.output_fails = true;
    EXPECT_EQ(f.run_with({word}), EXIT_OUTPUT_LOST);
    EXPECT_TRUE(f.screens.calls_starting("open_main_window").empty());
    EXPECT_EQ(f.memory.allocations(), 0);
  }
}

TEST(Driver, TooLittleFreeSpaceEndsWithItsBoxBeforeAnythingElse) {
  Fixture f;
  f.disk.free = 999 * 1024;
  EXPECT_EQ(f.run_with({"/K", "/D999", "/?"}), EXIT_NO_DISK_SPACE);
  EXPECT_EQ(f.screens.calls,
            (Calls{"screen_init", "error_box Not enough free disk space", "screen_shutdown"}));
  EXPECT_EQ(f.screens.error_details,
            std::vector<std::string>{"the current directory's file system: 999 KB free"});
  EXPECT_EQ(f.memory.allocations(), 0);
  EXPECT_EQ(f.disk.close_all_calls, 0);
}

// /C adds verify and /K adds erase. With both, verify comes first whatever the order of the
// switches, because erasing removes files that a failed check would leave in place.
TEST(Driver, PassStepsFollowTheSwitches) {
  struct Case {
    std::vector<std::string> args;
    Calls passes;
  };
  const std::vector<Case> cases = {
      {{"/C"}, {"resolve 1", "apply 1", "verify 1", "screen_shutdown"}},
      {{"/K"}, {"resolve 1", "apply 1", "erase 1", "screen_shutdown"}},
      {{"/K", "/C"}, {"resolve 1", "apply 1", "verify 1", "erase 1", "screen_shutdown"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.run_with(c.args), EXIT_OK);
    EXPECT_EQ(f.after_start(), c.passes) << c.args[0];
  }
}

TEST(Driver, SkippedAndAbandonedPassesDoNotStopTheRun) {
  Fixture f;
  f.steps.resolve = [](zelt::Run&, int slot) { return slot != 2; };
  f.steps.apply = [](zelt::Run&, int slot) { return slot != 3; };
  EXPECT_EQ(f.run_with({"/O4X", "/C", "/K"}), EXIT_OK);
  EXPECT_EQ(f.after_start(),
            (Calls{"resolve 1", "apply 1", "verify 1", "erase 1", "resolve 2", "resolve 3",
                   "apply 3", "resolve 4", "apply 4", "verify 4", "erase 4", "screen_shutdown"}));
}

TEST(Driver, UnderESkippedPassEndsTheRunWithFiveAfterTheCompilers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool file_unusable;  // what the abandoned pass 1 reports
    int exit_code;
  };
  const std::vector<Case> cases = {
      {"/E, a file could not be opened", {"/E", "/O2X", "/F"}, true, EXIT_PASS_SKIPPED},
      {"no /E", {"/O2X", "/F"}, true, EXIT_OK},
      {"/E, the pass ended for another reason", {"/E", "/O2X", "/F"}, false, EXIT_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.programs.found = {{"FDNC.EXE", "/bin/FDNC.EXE"}};
    f.steps.apply = [&](zelt::Run& run, int slot) {
      if (slot != 1) return true;
      if (c.file_unusable) run.pass_skipped = true;
      return false;
    };
    EXPECT_EQ(f.run_with(c.args), c.exit_code);
    // The later pass and the compiler ran all the same.
    EXPECT_EQ(f.after_start(),
              (Calls{"resolve 1", "apply 1", "resolve 2", "apply 2", "show_status Calling FDNC",
                     "clear_screen", "screen_shutdown"}));
    EXPECT_EQ(f.programs.runs.size(), 1u);
  }
}

TEST(Driver, APassGoesOnWeekByWeekWhileTheFollowingNodediffIsThere) {
  Fixture f;
  // Slot 1 starts at day 1; days 8 and 15 follow; 15's list is already there
  // (its step is skipped), and nothing follows 15.  Slot 2 has no following
  // week.
  f.steps.following = [](zelt::Run&, PassFiles& files) {
    if (files.new_day == 2 || files.new_day >= 15) return false;
    files.new_day = static_cast<std::int16_t>(files.new_day + 7);
    return true;
  };
  f.steps.begin = [](zelt::Run&, int day) { return day != 15; };
  EXPECT_EQ(f.run_with({"/C", "/K", "/O2X"}), EXIT_OK);
  EXPECT_EQ(f.after_start(), (Calls{"resolve 1", "apply 1", "verify 1", "erase 1", "following 8",
                                    "apply 8", "verify 8", "erase 8", "following 15", "resolve 2",
                                    "apply 2", "verify 2", "erase 2", "screen_shutdown"}));
}

TEST(Driver, AWeeklyChainStopsAfterAYearOfSteps) {
  Fixture f;
  f.steps.following = [](zelt::Run&, PassFiles& files) {
    files.new_day = static_cast<std::int16_t>((files.new_day + 7) % 366);
    return true;
  };
  EXPECT_EQ(f.run_with({}), EXIT_OK);
  const Calls calls = f.after_start();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("apply ", 0) == 0; }),
            53);
  EXPECT_EQ(calls.back(), "screen_shutdown");
}

TEST(Driver, AFatalPassEndsTheRunAtOnce) {
  Fixture f;
  f.steps.resolve = [](zelt::Run& run, int slot) {
    if (slot == 2) {
      run.screens.error_box("ERROR Finding NodeDiff");
      end_process(EXIT_NO_NODEDIFF);
    }
    return true;
  };
  EXPECT_EQ(f.run_with({"/O3X", "/T", "/F"}), EXIT_NO_NODEDIFF);
  // Pass 3 and the compilers never run; the box is the last thing shown.
  EXPECT_EQ(f.after_start(), (Calls{"resolve 1", "apply 1", "resolve 2",
                                    "error_box ERROR Finding NodeDiff", "screen_shutdown"}));
  EXPECT_TRUE(f.programs.runs.empty());
}

// Whichever way a run ends once its screen is up, at its end or early from
// any step, it gives everything back: a file a step still held is closed
// (an unfinished new list is gone), the stream buffers are released, and
// the screen is shut down once, last.
TEST(Driver, EveryEndingClosesTheFilesReleasesTheBuffersAndGivesTheScreenBack) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(zelt::Run&)> in_apply;  // runs inside pass 1's apply step
    int code;
  };
  const std::vector<Case> cases = {
      {"the end of the run", {}, [](zelt::Run&) {}, EXIT_OK},
      {"/E after a skipped pass",
       {"/E"},
       [](zelt::Run& run) { run.pass_skipped = true; },
       EXIT_PASS_SKIPPED},
      {"a fatal step", {}, [](zelt::Run&) { end_process(EXIT_CRC_FAILURE); }, EXIT_CRC_FAILURE},
      {"a write error",
       {},
       [](zelt::Run& run) { end_on_write_error(run, "NODELIST.001"); },
       EXIT_WRITE_ERROR},
      {"memory running out", {}, [](zelt::Run&) { throw std::bad_alloc(); }, EXIT_NO_MEMORY},
      {"a compiler that cannot be started", {"/F"}, [](zelt::Run&) {}, EXIT_COMPILER_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.programs.found = {{"FDNC.EXE", "/bin/fdnc"}};
    f.programs.can_issue = false;
    // A new list still being written, held where unwinding does not reach.
    std::unique_ptr<NewFile> held;
    f.steps.apply = [&](zelt::Run& run, int) {
      held = run.platform.files.create_new("NODELIST.001");
      held->write("half a list", 11);
      c.in_apply(run);
      return false;
    };
    EXPECT_EQ(f.run_with(c.args), c.code);
    EXPECT_EQ(f.disk.open_handles, 0);
    EXPECT_EQ(f.disk.uncommitted_files, 0);
    EXPECT_FALSE(f.disk.exists("NODELIST.001"));
    EXPECT_EQ(f.memory.live_blocks(), 0);
    EXPECT_EQ(f.screens.calls_starting("screen_shutdown").size(), 1u);
    EXPECT_EQ(f.screens.calls.back(), "screen_shutdown");
  }
}

TEST(Driver, AFailedVerificationNeverErases) {
  Fixture f;
  f.steps.verify = [](zelt::Run&, int) { end_process(EXIT_CRC_FAILURE); };
  EXPECT_EQ(f.run_with({"/C", "/K", "/O2X"}), EXIT_CRC_FAILURE);
  EXPECT_EQ(f.after_start(), (Calls{"resolve 1", "apply 1", "verify 1", "screen_shutdown"}));
}

// Records into the call log when the pass loop keeps a week for /R.
class LoggingReport : public RunReport, public ListChanges {
 public:
  explicit LoggingReport(RecordingScreens& log) : log_(log) {}
  // Returns itself, so one object serves as both the report and the receiver of changes; only
  // end_week leaves a log entry.
  ListChanges& begin_week(const std::string&, std::int16_t) override { return *this; }
  void end_week() override { log_.calls.push_back("end_week"); }
  void drop_week() override {}
  void copied(std::string_view) override {}
  void deleted(std::string_view) override {}
  void added(std::string_view) override {}

 private:
  RecordingScreens& log_;
};

// Under /R a week is kept once its list is in place and verified, before its
// files are erased; an abandoned step and a failed verification keep none.
TEST(Driver, AWeekIsKeptForTheReportOnlyOnceItsListIsInPlace) {
  Fixture f;
  LoggingReport report(f.screens);
  f.run.report = &report;
  f.steps.apply = [](zelt::Run&, int slot) { return slot != 2; };
  f.steps.verify = [](zelt::Run&, int slot) {
    if (slot == 3) end_process(EXIT_CRC_FAILURE);
  };
  EXPECT_EQ(f.run_with({"/C", "/K", "/O3X"}), EXIT_CRC_FAILURE);
  EXPECT_EQ(f.after_start(),
            (Calls{"resolve 1", "apply 1", "verify 1", "end_week", "erase 1", "resolve 2",
                   "apply 2", "resolve 3", "apply 3", "verify 3", "screen_shutdown"}));
}

// Ten passes still make three allocations, and the same non-null nodediff buffer comes back in
// each, so a pass must not count on finding it empty.
TEST(Driver, TenPassesShareTheBuffers) {
  Fixture f;
  EXPECT_EQ(f.run_with({"/I10X"}), EXIT_OK);
  EXPECT_EQ(f.memory.allocations(), 3);
  ASSERT_EQ(f.steps.buffers_seen.size(), 10u);
  for (const char* b : f.steps.buffers_seen) EXPECT_EQ(b, f.steps.buffers_seen[0]);
  EXPECT_NE(f.steps.buffers_seen[0], nullptr);
}

// Fails the first, second and third allocation in turn. The window is not opened yet, and
// live_blocks must be 0 even when one or two buffers were already obtained.
TEST(Driver, BufferAllocationFailure) {
  for (int fail_at : {1, 2, 3}) {
    Fixture f(fail_at);
    EXPECT_EQ(f.run_with({}), EXIT_NO_MEMORY);
    EXPECT_EQ(f.screens.calls,
              (Calls{"screen_init", "error_box MEMORY ALLOCATION ERROR", "screen_shutdown"}))
        << "allocation " << fail_at;
    EXPECT_EQ(f.memory.live_blocks(), 0) << "allocation " << fail_at;
  }
}

// Memory that runs out inside a step ends the run with its code, and the
// box's detail names the list the step was making (and from what), or says
// that no list was known yet.
TEST(Driver, MemoryRunningOutInAPassEndsTheRunNamingItsList) {
  struct Case {
    const char* name;
    bool in_resolve;
    std::string nodediff;
    Calls pass_two;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"while applying",
       false,
       "NODEDIFF.002",
       {"resolve 2", "apply 2"},
       "2: memory ran out while it was made from NODEDIFF.002"},
      {"while installing a full list",
       false,
       "",
       {"resolve 2", "apply 2"},
       "2: memory ran out while it was made"},
      {"before the pass knew its files",
       true,
       "",
       {"resolve 2"},
       "NODEDIFF.*: memory ran out while the pass's files were read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.steps.nodediffs[2] = c.nodediff;
    f.steps.resolve = [&](zelt::Run&, int slot) -> bool {
      if (slot == 2 && c.in_resolve) throw std::bad_alloc();
      return true;
    };
    f.steps.apply = [](zelt::Run&, int slot) -> bool {
      if (slot == 2) throw std::bad_alloc();
      return true;
    };
    EXPECT_EQ(f.run_with({"/O3X", "/C"}), EXIT_NO_MEMORY);
    Calls expected{"resolve 1", "apply 1", "verify 1"};
    expected.insert(expected.end(), c.pass_two.begin(), c.pass_two.end());
    expected.push_back("error_box MEMORY ALLOCATION ERROR");
    expected.push_back("screen_shutdown");
    EXPECT_EQ(f.after_start(), expected);
    EXPECT_EQ(f.screens.error_details, std::vector<std::string>{c.detail});
  }
}

TEST(Driver, Compilers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> found;
    bool can_issue;
    int code;
    Calls end;  // calls after the passes
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases = {
      {"imnc before fdnc",
       {"/F", "/T"},
       {{"IMNC.EXE", "/bin/imnc"}, {"FDNC.EXE", "/bin/fdnc"}},
       true,
       EXIT_OK,
       {"show_status Calling IMNC", "clear_screen", "show_status Calling FDNC", "clear_screen",
        "screen_shutdown"},
       {"/bin/imnc /F", "/bin/fdnc /F"}},
      {"imnc missing, fdnc runs",
       {"/T", "/F"},
       {{"FDNC.EXE", "/x/FDNC.EXE"}},
       true,
       EXIT_OK,
       {"show_status Calling IMNC", "alarm_status IMNC.EXE Not Found", "show_status Calling FDNC",
        "clear_screen", "screen_shutdown"},
       {"/x/FDNC.EXE /F"}},
      {"imnc cannot be issued: fdnc not tried",
       {"/T", "/F"},
       {{"IMNC.EXE", "/bin/imnc"}, {"FDNC.EXE", "/bin/fdnc"}},
       false,
       EXIT_COMPILER_FAILED,
       {"show_status Calling IMNC", "clear_screen",
        "error_box Unable to start the command processor", "screen_shutdown"},
       {"/bin/imnc /F"}},
      {"fdnc alone",
       {"/F"},
       {{"FDNC.EXE", "/bin/fdnc"}},
       true,
       EXIT_OK,
       {"show_status Calling FDNC", "clear_screen", "screen_shutdown"},
       {"/bin/fdnc /F"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.programs.found = c.found;
    f.programs.can_issue = c.can_issue;
    EXPECT_EQ(f.run_with(c.args), c.code) << c.name;
    Calls after = f.after_start();
    Calls end(after.begin() + 2, after.end());  // past "resolve 1", "apply 1"
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(f.programs.runs, c.runs) << c.name;
    // A compiler not found says where it was looked for; one that cannot be
    // started names itself and why.
    for (const std::string& detail : f.screens.error_details) {
      EXPECT_EQ(detail, c.can_issue ? "not in the current directory or on PATH"
                                    : "IMNC.EXE: COMSPEC is unset or empty")
          << c.name;
    }
  }
}

}  // namespace

}  // namespace zelt
