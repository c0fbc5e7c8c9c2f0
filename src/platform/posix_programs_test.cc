#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/programs.h"
#include "testing/posix_support.h"

namespace zelt {

namespace {

void make_program(const std::string& path, const std::string& script) {
  write_text(path, "#!/bin/sh\n" + script);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

TEST(PosixPrograms, FindsInCurrentDirectoryThenAlongPath) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made as programs, relative to the scratch directory
    std::vector<std::string> dirs;   // made as directories
    std::string path;                // PATH, $ standing for the scratch directory
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"current directory first", {"cwd/FDNC.EXE", "one/FDNC.EXE"}, {}, "$/one", "$/cwd/FDNC.EXE"},
      {"path order", {"one/FDNC.EXE", "two/FDNC.EXE"}, {}, "$/one:$/two", "$/one/FDNC.EXE"},
      {"later entry", {"two/FDNC.EXE"}, {}, "$/one:$/two", "$/two/FDNC.EXE"},
      {"case-blind", {"two/fdnc.exe"}, {}, "$/one:$/two", "$/two/fdnc.exe"},
      {"exact case preferred", {"one/fdnc.exe", "one/FDNC.EXE"}, {}, "$/one", "$/one/FDNC.EXE"},
      {"directory skipped", {"two/FDNC.EXE"}, {"one/FDNC.EXE"}, "$/one:$/two", "$/two/FDNC.EXE"},
      {"variant behind a directory", {"one/fdnc.exe"}, {"one/FDNC.EXE"}, "$/one", "$/one/fdnc.exe"},
      {"directory in cwd skipped", {"one/FDNC.EXE"}, {"cwd/FDNC.EXE"}, "$/one", "$/one/FDNC.EXE"},
      {"empty entry is cwd", {"cwd/FDNC.EXE"}, {}, ":$/one", "$/cwd/FDNC.EXE"},
      {"relative entry", {"one/FDNC.EXE"}, {}, "../one", "../one/FDNC.EXE"},
      {"not found", {"one/IMNC.EXE"}, {}, "$/one:$/two", std::nullopt},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    for (const char* dir : {"cwd", "one", "two"}) mkdir((scratch / dir).c_str(), 0777);
    for (const std::string& dir : c.dirs) ASSERT_EQ(mkdir((scratch / dir).c_str(), 0777), 0);
    for (const std::string& file : c.files) make_program(scratch / file, "exit 0\n");
    auto expand = [&](std::string text) {
      for (std::size_t at; (at = text.find('$')) != std::string::npos;) {
        text.replace(at, 1, scratch.path());
      }
      return text;
    };
    CurrentDirGuard in_cwd(scratch / "cwd");
    EnvGuard path("PATH", expand(c.path));
    std::unique_ptr<ProgramRunner> programs = make_posix_program_runner({});
    std::optional<std::string> found = programs->find_program("FDNC.EXE");
    if (c.found) {
      EXPECT_EQ(found, expand(*c.found)) << c.name;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.name;
    }
  }
}

TEST(PosixPrograms, ShellQuoteMakesOneLiteralWord) {
  const std::vector<std::string> texts = {
      "", "plain", "two words", "it's", "'", "$(touch x); `y` && z | w > v", "a\\b\"c\nd", "*?[",
  };
  for (const std::string& text : texts) {
    std::string command = "printf '%s|' " + shell_quote(text);
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string output;
    char buffer[256];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, shell)) > 0) output.append(buffer, got);
    EXPECT_EQ(pclose(shell), 0) << text;
    EXPECT_EQ(output, text + "|") << text;
  }
}

// A stand-in compiler that records its arguments, one per line after their
// count, and fails with status 3.
struct StandIn {
  ScratchDir scratch;
  std::string record = scratch / "record";
  std::string program;

  explicit StandIn(const std::string& dir_name) {
    std::string dir = scratch / dir_name;
    EXPECT_EQ(mkdir(dir.c_str(), 0777), 0);
    program = dir + "/FDNC.EXE";
    make_program(program,
                 "{ echo \"$#\"; printf '%s\\n' \"$@\"; } > " + shell_quote(record) + "\nexit 3\n");
  }
};

TEST(PosixPrograms, RunsTheProgramThroughComspecWithItsArguments) {
  for (std::string dir_name : {"plain", "with blanks", "it's \"quoted\"", "$(touch PWNED)",
                               "a; touch PWNED; b", "`touch PWNED`"}) {
    StandIn stand_in(dir_name);
    CurrentDirGuard in_scratch(stand_in.scratch.path());
    EnvGuard comspec("COMSPEC", "/bin/sh");
    std::vector<std::string> events;
    PosixProgramHooks hooks;
    hooks.before = [&] {
      events.push_back(access(stand_in.record.c_str(), F_OK) == 0 ? "before, ran" : "before");
    };
    hooks.after = [&] {
      events.push_back(access(stand_in.record.c_str(), F_OK) == 0 ? "after, ran" : "after");
    };
    std::unique_ptr<ProgramRunner> programs = make_posix_program_runner(hooks);
    EXPECT_TRUE(programs->run(stand_in.program, " /F")) << dir_name;
    EXPECT_EQ(read_text(stand_in.record), "1\n/F\n") << dir_name;
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after, ran"})) << dir_name;
    std::vector<std::string> left = list_directory(stand_in.scratch.path());
    EXPECT_EQ(left.size(), 2u) << dir_name;  // the program's directory and the record
    EXPECT_NE(access((stand_in.scratch / "PWNED").c_str(), F_OK), 0) << dir_name;
  }
}

// A run that cannot be issued says why (last_run_failure); one that was
// issued leaves the reason empty.
TEST(PosixPrograms, RunIsFalseOnlyWhenItCannotBeIssued) {
  StandIn stand_in("dir");
  struct Case {
    const char* name;
    std::optional<std::string> comspec;
    std::string program;
    bool issued;
    std::string why;
  };
  long arg_max = sysconf(_SC_ARG_MAX);
  const std::string too_long = "the command line is longer than the system accepts";
  const std::vector<Case> cases = {
      {"unset", std::nullopt, stand_in.program, false, "COMSPEC is unset or empty"},
      {"empty", "", stand_in.program, false, "COMSPEC is unset or empty"},
      {"line too long", "/bin/sh", std::string(static_cast<std::size_t>(arg_max) + 1, 'x'), false,
       too_long},
      {"line over the per-string limit", "/bin/sh", std::string(200000, 'x'), false, too_long},
      {"bare name looked up on PATH", "sh", stand_in.program, true, ""},
      // As on DOS: once asked, the run counts as done, whatever came of it.
      {"missing program", "/bin/sh", stand_in.scratch / "NOPE.EXE", true, ""},
      {"missing command processor", stand_in.scratch / "no-shell", stand_in.program, true, ""},
  };
  for (const Case& c : cases) {
    EnvGuard comspec("COMSPEC", c.comspec);
    int calls = 0;
    PosixProgramHooks hooks;
    hooks.before = [&] { ++calls; };
    hooks.after = [&] { ++calls; };
    std::unique_ptr<ProgramRunner> programs = make_posix_program_runner(hooks);
    EXPECT_EQ(programs->run(c.program, " /F"), c.issued) << c.name;
    EXPECT_EQ(programs->last_run_failure(), c.why) << c.name;
    // The terminal is handed over only for a run that starts.
    EXPECT_EQ(calls, c.issued ? 2 : 0) << c.name;
  }
}

TEST(PosixPrograms, ChildGetsOrdinarySignalsAndParentOutlivesCtrlC) {
  // In a child process, so that the handlers stay out of the test binary.
  ScratchDir scratch;
  std::string record = scratch / "sigign";
  std::string program = scratch / "report";
  make_program(program,
               "grep SigIgn /proc/$$/status > " + shell_quote(record) + "\nkill -INT \"$1\"\n");
  int status = run_in_child([&] {
    default_interrupt_signals();
    install_interrupt_handlers();
    setenv("COMSPEC", "/bin/sh", 1);
    std::unique_ptr<ProgramRunner> programs = make_posix_program_runner({});
    // The program interrupts this process as Ctrl-C would.
    if (!programs->run(program, " " + std::to_string(getpid()))) _exit(2);
    _exit(5);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 5);
  std::string line = read_text(record);
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << line;
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << line;
}

}  // namespace

}  // namespace zelt
