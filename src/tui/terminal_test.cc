#include "tui/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/tty.h"
#include "tui/speaker.h"
#include "tui/terminal_renderer.h"

namespace zelt {

namespace {

// --- the renderer on its own ---

TEST(TerminalRenderer, AttributesBecomeAnsiColoursWithoutBold) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\033[0;37;40m"}, {0x0F, "\033[0;97;40m"},   {0x1B, "\033[0;96;44m"},
      {0x1F, "\033[0;97;44m"}, {0x30, "\033[0;30;46m"},   {0x4E, "\033[0;93;41m"},
      {0x5E, "\033[0;93;45m"}, {0x13, "\033[0;36;44m"},   {0x1A, "\033[0;92;44m"},
      {0x1C, "\033[0;91;44m"}, {0x9E, "\033[0;93;44;5m"}, {0x68, "\033[0;90;43m"},
      {0x75, "\033[0;35;47m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sgr_for_attribute(c.attr), c.sgr) << std::hex << int(c.attr);
}

TEST(TerminalRenderer, WritesOnlyWhatChanged) {
  TerminalRenderer renderer(true);
  ScreenImage image;
  image.cursor_visible = false;
  std::string first;
  renderer.render(image, first);
  EXPECT_EQ(first.rfind("\033[0m\033[H\033[2J", 0), 0u);  // a full redraw starts clean
  std::string again;
  renderer.render(image, again);
  EXPECT_EQ(again, "");
  image.at(5, 10) = Cell{0xC9, 0x1B};
  std::string one;
  renderer.render(image, one);
  EXPECT_NE(one.find("\033[6;11H"), std::string::npos);
  EXPECT_NE(one.find("\033[0;96;44m\xe2\x95\x94"), std::string::npos);
  EXPECT_LT(one.size(), 40u);
  renderer.invalidate();
  std::string full;
  renderer.render(image, full);
  EXPECT_GT(full.size(), 2000u);
}

TEST(TerminalRenderer, ShortGapsInTheSameColoursAreWrittenThrough) {
  TerminalRenderer renderer(false);
  ScreenImage image;
  std::string bytes;
  renderer.render(image, bytes);
  const char* words = "being calculated.";
  for (int i = 0; words[i] != 0; ++i) {
    if (words[i] != ' ') image.at(3, 10 + i) = Cell{static_cast<std::uint8_t>(words[i]), 0x07};
  }
  image.at(3, 40) = Cell{'x', 0x07};  // far away: jumped to
  image.at(5, 0) = Cell{'y', 0x1F};
  image.at(5, 2) = Cell{'z', 0x07};  // the gap has other colours: jumped to
  bytes.clear();
  renderer.render(image, bytes);
  EXPECT_NE(bytes.find("being calculated.\033[4;41Hx"), std::string::npos);
  EXPECT_NE(bytes.find("y\033[6;3H"), std::string::npos);
}

TEST(Locale, Utf8IsToldFromTheUsersLocale) {
  const char* old = getenv("LC_ALL");
  std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_FALSE(locale_is_utf8());
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(locale_is_utf8());
  if (old) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(ConsoleSpeaker, OffTheConsoleTonesAreSilentAndTheBellRingsOnTheTerminal) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  {
    ConsoleSpeaker speaker(ends[0]);
    EXPECT_FALSE(speaker.plays_tones());
    speaker.start_tone(440);
    speaker.stop_tone();
    speaker.ring_bell();
  }
  char got[8] = {};
  EXPECT_EQ(recv(ends[1], got, sizeof got, MSG_DONTWAIT), 1);
  EXPECT_EQ(got[0], '\a');
  close(ends[0]);
  close(ends[1]);
}

// --- the terminal on a pseudo-terminal ---

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    tcgetattr(slave, &original);
  }
  void TearDown() override {
    if (master >= 0) close(master);
  }
  // Everything the terminal wrote so far.
  std::string drain() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  struct termios modes() {
    struct termios t {};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;  // owned by the Terminal
  struct termios original {};
};

TEST_F(PtyTest, RawWhileUpAndGivenBackAtTheEnd) {
  Terminal terminal(slave, true);
  EXPECT_EQ(drain(), "");  // making it writes nothing and changes nothing
  EXPECT_TRUE(modes().c_lflag & ECHO);
  terminal.begin();
  struct termios raw = modes();
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl-C still interrupts
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
  drain();
  terminal.suspend();
  EXPECT_TRUE(modes().c_lflag & ECHO);
  EXPECT_TRUE(modes().c_lflag & ICANON);
  EXPECT_EQ(drain(), "\033[0m");
  terminal.resume();
  EXPECT_FALSE(modes().c_lflag & ECHO);
  terminal.end();
  struct termios back = modes();
  EXPECT_EQ(back.c_lflag, original.c_lflag);
  EXPECT_EQ(back.c_iflag, original.c_iflag);
  EXPECT_EQ(back.c_oflag, original.c_oflag);
  EXPECT_EQ(drain(), "\033[0m\033[?25h\033[2J\033[H");
}

TEST_F(PtyTest, SignalPathRestoresOnceAndOnlyWhileUp) {
  {
    Terminal terminal(slave, true);
    terminal_restore_now();  // not up yet: nothing
    EXPECT_EQ(drain(), "");
    terminal.begin();
    drain();
    terminal_restore_now();
    EXPECT_EQ(drain(), "\033[0m\033[?25h\033[2J\033[H");
    EXPECT_TRUE(modes().c_lflag & ECHO);
    terminal_restore_now();  // a second time: nothing more
    EXPECT_EQ(drain(), "");
    terminal.begin();
    terminal.suspend();
    drain();
    terminal_restore_now();  // while another program runs: leave its screen
    EXPECT_EQ(drain(), "\033[0m\033[?25h");
  }
}

TEST_F(PtyTest, DestructorGivesTheTerminalBack) {
  {
    Terminal terminal(slave, true);
    terminal.begin();
    drain();
  }
  EXPECT_EQ(drain(), "\033[0m\033[?25h\033[2J\033[H");
}

TEST_F(PtyTest, KeysAreReadWholeWithoutDiscarding) {
  Terminal terminal(slave, true);
  terminal.begin();
  ASSERT_EQ(write(master, "a\033[Ab\033OPc", 9), 9);
  EXPECT_EQ(terminal.read_key(), 'a');
  EXPECT_EQ(terminal.poll_key(), 27);  // a cursor key counts as one ESC
  EXPECT_EQ(terminal.poll_key(), 'b');
  EXPECT_EQ(terminal.wait_key(1000), 27);
  EXPECT_EQ(terminal.poll_key(), 'c');
  EXPECT_EQ(terminal.poll_key(), -1);
  EXPECT_EQ(terminal.wait_key(20), -1);
  terminal.end();
}

TEST_F(PtyTest, HangUpEndsAnUntimedWait) {
  Terminal terminal(slave, true);
  terminal.begin();
  close(master);
  master = -1;
  EXPECT_EQ(terminal.read_key(), -1);
}

TEST_F(PtyTest, ResizeRedrawsEverything) {
  Terminal terminal(slave, true);
  terminal.begin();
  ScreenImage image;
  image.at(0, 0) = Cell{0xC9, 0x1B};
  terminal.show(image);
  drain();
  terminal.show(image);
  EXPECT_EQ(drain(), "");
  struct winsize size {};
  size.ws_row = 30;
  size.ws_col = 100;
  ioctl(master, TIOCSWINSZ, &size);
  raise(SIGWINCH);
  terminal.show(image);
  std::string redraw = drain();
  EXPECT_EQ(redraw.rfind("\033[0m\033[H\033[2J", 0), 0u);
  EXPECT_NE(redraw.find("\xe2\x95\x94"), std::string::npos);
  terminal.end();
}

}  // namespace

}  // namespace zelt
