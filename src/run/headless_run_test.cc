// Whole runs without a terminal: the real driver and pass steps over an
// in-memory directory, the real screens over headless devices.  Every wait
// of the screens goes through the fake clock and the counting keyboard, so
// that "nobody waited" is a count, not a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "screen/console.h"
#include "testing/fake_devices.h"
#include "testing/scripted_keyboard.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

struct HeadlessRun {
  TestRun t;
  ScriptedKeyboard keys{t.clock};
  RecordingDisplay display;
  RecordingSpeaker speaker;
  StringOutput out;     // standard output: the bell
  StringOutput errors;  // standard error: the lines
  std::unique_ptr<Console> console;
  std::unique_ptr<Run> run;

  explicit HeadlessRun(const RunOptions& options) {
    t.run.options = options;
    console = Console::over(options, t.clock,
                            ConsoleDevices{display, keys, speaker, out, /*plain_help=*/true,
                                           /*headless=*/true, &errors});
    run = std::make_unique<Run>(t.run.platform, console->screens(), options, t.run.slots);
    run->run_date = t.run.run_date;
  }

  int exit_code() {
    const PassSteps steps;
    return exit_code_of([&] { run_zelt(*run, CommandLineEnd::READ_ALL, steps); }).value_or(-1);
  }
};

// A list of week `day` and the nodediff that leads to it from the week before.
std::string list_of(const std::string& day) { return "H" + day + "\r\nL\r\n"; }

TEST(HeadlessRun, WeeksAlreadyThereWaitForNobody) {
  HeadlessRun h(RunOptions{});
  // Three weeks whose lists are all in place: only the newest, this week,
  // gives its box; the leftovers of the weeks before it give none.
  for (const char* day : {"359", "352", "345"}) h.t.disk.add("NODEDIFF." + std::string(day), "");
  for (const char* day : {"338", "345", "352", "359"}) {
    h.t.disk.add("NODELIST." + std::string(day), list_of(day));
  }
  EXPECT_EQ(h.exit_code(), EXIT_OK);
  EXPECT_EQ(h.keys.waits, 0);         // no key was waited for
  EXPECT_EQ(h.t.clock.slept_ms, 0u);  // and no time-out ran
  EXPECT_EQ(h.errors.text,
            "zelt: Nodelist already exists, continuing to next pass (NODELIST.359 is already "
            "there)\n");
  EXPECT_EQ(h.out.text, "");  // no bell byte: nobody hears it, cron would mail it
}

}  // namespace

}  // namespace zelt
