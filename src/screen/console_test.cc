#include "screen/console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/scripted_keyboard.h"

namespace zelt {

namespace {

// Runs `body` in a child process without a controlling terminal, its
// standard output and error going to a pipe.  Returns the child's exit code
// and what it wrote.
std::pair<int, std::string> run_without_terminal(int (*body)()) {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  pid_t child = fork();
  if (child == 0) {
    setsid();  // a new session has no controlling terminal
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    _exit(body());
  }
  close(out[1]);
  std::string written;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) written.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), written};
}

// Every wait of the screens goes through the fake clock (the headless
// keyboard sleeps on it), so an unmoved clock means that nothing waited.
int headless_run() {
  RunOptions options;
  FakeClock clock;
  std::unique_ptr<Console> console = Console::open(options, clock);
  if (!console->headless()) return 10;
  Screens& screens = console->screens();
  if (!screens.show_help()) return 11;  // headless: the help as plain lines, no key wait
  screens.screen_init();
  screens.open_main_window();
  std::string a = "nodelist.345", b = "nodediff.352", c = "nodelist.352";
  screens.show_pass_names(a, b, c);
  screens.show_status("Processing NodeDiff");
  if (screens.error_box("Error loading NodeDiff, continuing to next pass",
                        "NODEDIFF.352: read-only") != 0) {
    return 12;
  }
  screens.error_box("Nodelist already exists, continuing to next pass");  // no detail
  screens.alarm_status("FDNC.EXE Not Found", "not in the current directory or on PATH");
  console->suspend();
  console->resume();
  screens.disk_write_error("NODELIST.352");  // neither siren nor key wait
  if (clock.slept_ms != 0 || clock.now_ms != 1'000'000) return 13;
  screens.screen_shutdown();
  return 0;
}

TEST(Console, HeadlessWaitsForNobodyAndTellsEachBoxOnALine) {
  auto [code, written] = run_without_terminal(headless_run);
  EXPECT_EQ(code, 0);
  // The help's plain lines, then each box's line in the order the boxes
  // came, and not one escape sequence nor a bell byte.
  EXPECT_EQ(written.rfind("ZELT v1.10 -- Help Screen\n", 0), 0u) << written;
  EXPECT_NE(written.find("\n   /K  --  Deletes the old nodelist"), std::string::npos);
  const std::string boxes =
      "\nzelt: Error loading NodeDiff, continuing to next pass (NODEDIFF.352: read-only)\n"
      "zelt: Nodelist already exists, continuing to next pass\n"
      "zelt: FDNC.EXE Not Found (not in the current directory or on PATH)\n"
      "zelt: Disk Write Error.  You might have run out of disk space. (NODELIST.352)\n";
  ASSERT_GE(written.size(), boxes.size());
  EXPECT_EQ(written.substr(written.size() - boxes.size()), boxes);
  EXPECT_EQ(written.find('\x1b'), std::string::npos);
  EXPECT_EQ(written.find('\a'), std::string::npos);
}

TEST(Console, OverGivenDevicesTheScreensDrawListenAndSoundThere) {
  RunOptions options;
  options.mono = 1;
  FakeClock clock;
  ScriptedKeyboard keys(clock);
  RecordingDisplay display;
  StringOutput out;
  RecordingSpeaker speaker;
  std::unique_ptr<Console> console =
      Console::over(options, clock, ConsoleDevices{display, keys, speaker, out});
  EXPECT_TRUE(console->headless());  // no terminal of its own
  Screens& screens = console->screens();
  screens.screen_init();
  screens.open_main_window();
  EXPECT_EQ(display.begins, 1);
  EXPECT_EQ(display.last.at(0, 30).attr, 0x70);  // the title, in reverse video under /M
  keys.type('k', 500);
  std::uint64_t before = clock.now_ms;
  EXPECT_EQ(screens.error_box("Quick CRC Failure"), 0);
  EXPECT_EQ(clock.now_ms - before, 500u);  // the key typed on the keyboard ended the wait
  EXPECT_EQ(out.text, "\a");
  screens.disk_write_error();
  EXPECT_EQ(speaker.started.size(), 501u);
  console->suspend();  // nothing to hand over
  console->resume();
  screens.screen_shutdown();
  EXPECT_EQ(display.ends, 1);
}

}  // namespace

}  // namespace zelt
