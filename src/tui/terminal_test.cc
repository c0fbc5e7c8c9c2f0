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

#include "platform/scripted_keyboard.h"
#include "run/run_options.h"
#include "screen/window_screens.h"
#include "tui/cp437.h"
#include "tui/speaker.h"
#include "tui/terminal_renderer.h"
#include "tui/text_window.h"

#ifdef ZELT_HAVE_VTERM
#include <vterm.h>
#endif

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

TEST(Cp437, BoxCharactersInUtf8AndAscii) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
    char ascii;
  } cases[] = {
      {0xC9, "\xe2\x95\x94", '+'},
      {0xCD, "\xe2\x95\x90", '='},
      {0xBA, "\xe2\x95\x91", '|'},
      {0xDA, "\xe2\x94\x8c", '+'},
      {0xC4, "\xe2\x94\x80", '-'},
      {0xB3, "\xe2\x94\x82", '|'},
      {0xDB, "\xe2\x96\x88", '#'},
      {0x82, "\xc3\xa9", 'e'},
      {'A', "A", 'A'},
      {0x00, " ", ' '},
      {0xFF, " ", ' '},
      {0x1B, "\xe2\x86\x90", '<'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_utf8(c.byte), c.utf8) << int(c.byte);
    EXPECT_EQ(cp437_ascii(c.byte), c.ascii) << int(c.byte);
  }
  for (int b = 0; b < 256; ++b) {
    char a = cp437_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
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

#ifdef ZELT_HAVE_VTERM

// A terminal emulator fed with the bytes the program wrote.
class Emulator {
 public:
  Emulator(int rows, int columns, bool utf8) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursor_visible = value->boolean;
      return 1;
    };
    callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<Emulator*>(user)->scrolled_lines;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  struct Seen {
    std::uint32_t ch;
    int fg, bg;  // palette index, -1 for the terminal's default
    bool blink, bold;
  };
  Seen at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    Seen seen{cell.chars[0] == 0 ? ' ' : cell.chars[0], index(cell.fg, true), index(cell.bg, false),
              cell.attrs.blink != 0, cell.attrs.bold != 0};
    return seen;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible = true;
  int scrolled_lines = 0;

 private:
  static int index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;
  }
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// The program's screens drawn on a Terminal whose far end the test reads.
class TerminalBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    far_end = ends[1];
    terminal = std::make_unique<Terminal>(ends[0], utf8());
    layer = std::make_unique<TextWindowLayer>(*terminal, keys, clock, out);
    screens = std::make_unique<WindowScreens>(options, *layer, speaker, clock);
  }
  void TearDown() override {
    screens.reset();
    layer.reset();
    terminal.reset();
    close(far_end);
  }
  virtual bool utf8() const { return true; }
  void pump() {
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(far_end, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      std::string bytes(buffer, static_cast<std::size_t>(n));
      if (bytes.find('\a') != std::string::npos) ++bells_on_terminal;
      emulator.feed(bytes);
    }
  }
  void expect_cell(int row, int column, std::uint32_t ch, int fg, int bg, bool blink = false) {
    Emulator::Seen seen = emulator.at(row, column);
    EXPECT_EQ(seen.ch, ch) << row << "," << column;
    EXPECT_EQ(seen.fg, fg) << row << "," << column;
    EXPECT_EQ(seen.bg, bg) << row << "," << column;
    EXPECT_EQ(seen.blink, blink) << row << "," << column;
  }

  RunOptions options;
  ManualClock clock;
  ScriptedKeyboard keys{clock};
  struct : CharOutput {
    void put_char(unsigned char c) override { text += static_cast<char>(c); }
    std::string text;
  } out;
  SilentSpeaker speaker;
  Emulator emulator{25, 80, true};
  int far_end = -1;
  int bells_on_terminal = 0;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<TextWindowLayer> layer;
  std::unique_ptr<WindowScreens> screens;
};

// ANSI palette indexes of the PC colours the screens use.
constexpr int kAnsiBlack = 0, kAnsiBlue = 4, kAnsiRed = 1, kAnsiCyan = 6, kAnsiMagenta = 5;
constexpr int kBrightCyan = 14, kBrightWhite = 15, kBrightYellow = 11, kBrightGreen = 10;

TEST_F(TerminalBytesTest, MainWindowAndErrorBoxAsTheTerminalShowsThem) {
  screens->screen_init();
  screens->open_main_window();
  std::string previous = "nodelist.345", diff = "nodediff.352", next = "nodelist.352";
  screens->show_pass_names(previous, diff, next);
  pump();
  expect_cell(0, 0, 0x2554, kBrightCyan, kAnsiBlue);  // double-line corner, 0x1B
  expect_cell(0, 1, 0x2550, kBrightCyan, kAnsiBlue);
  expect_cell(12, 0, 0x2551, kBrightCyan, kAnsiBlue);
  expect_cell(24, 79, 0x255D, kBrightCyan, kAnsiBlue);
  expect_cell(0, 24, 'Z', kAnsiBlack, kAnsiCyan);  // the title, 0x30
  int notice = 1 + 39 - static_cast<int>(std::strlen(kNoticeLine)) / 2;
  expect_cell(3, notice + 1, static_cast<unsigned char>(kNoticeLine[1]), kBrightYellow,
              kAnsiMagenta);                          // the notice, 0x5E
  expect_cell(13, 1, 'P', kBrightWhite, kAnsiBlue);   // a label, 0x1F
  expect_cell(13, 22, 'N', kBrightGreen, kAnsiBlue);  // a name, 0x1A
  expect_cell(10, 40, ' ', kBrightWhite, kAnsiBlue);
  EXPECT_FALSE(emulator.cursor_visible);
  EXPECT_EQ(emulator.scrolled_lines, 0);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      EXPECT_FALSE(emulator.at(r, c).bold) << r << "," << c;
      EXPECT_FALSE(emulator.at(r, c).blink) << r << "," << c;
    }
  }

  bool checked = false;
  keys.on_wait = [&] {
    checked = true;
    pump();
    expect_cell(17, 29, 0x250C, kBrightWhite, kAnsiRed);  // single-line box, 0x4F
    expect_cell(17, 30, 0x2500, kBrightWhite, kAnsiRed);
    expect_cell(17, 79, 0x2510, kBrightWhite, kAnsiRed);
    expect_cell(18, 29, 0x2502, kBrightWhite, kAnsiRed);
    expect_cell(19, 29, 0x2514, kBrightWhite, kAnsiRed);
    expect_cell(19, 79, 0x2518, kBrightWhite, kAnsiRed);
    expect_cell(17, 50, '[', kBrightWhite, kAnsiRed);
    expect_cell(18, 31, 'E', kBrightYellow, kAnsiRed);  // the message, 0x4E
    expect_cell(18, 28, ' ', kBrightWhite, kAnsiBlue);  // the main window beside it
  };
  screens->error_box("Error loading NodeDiff, continuing to next pass");
  EXPECT_TRUE(checked);
  pump();
  expect_cell(18, 31, ' ', kBrightWhite, kAnsiBlue);  // restored
  expect_cell(17, 29, ' ', kBrightWhite, kAnsiBlue);
  expect_cell(15, 22, 'N', kBrightGreen, kAnsiBlue);
  EXPECT_EQ(emulator.cursor().row, 15);
  EXPECT_EQ(emulator.cursor().col, 34);
}

TEST_F(TerminalBytesTest, BlinkingTextInTheCheckpointWindow) {
  screens->screen_init();
  screens->open_main_window();
  screens->open_crc_checkpoint();
  pump();
  expect_cell(8, 23, 'N', kBrightYellow, kAnsiBlue, true);  // 0x9E
  expect_cell(8, 21, ' ', kBrightYellow, kAnsiBlue, true);
  expect_cell(9, 23, 'P', kBrightWhite, kAnsiBlue, false);
  expect_cell(5, 24, 'Z', kAnsiBlack, kAnsiCyan, false);
}

TEST_F(TerminalBytesTest, ShutdownLeavesAnEmptyScreenInDefaultColours) {
  screens->screen_init();
  screens->open_main_window();
  screens->show_status("Processing NodeDiff");
  pump();
  screens->screen_shutdown();
  pump();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      Emulator::Seen seen = emulator.at(r, c);
      ASSERT_EQ(seen.ch, static_cast<std::uint32_t>(' ')) << r << "," << c;
      ASSERT_EQ(seen.fg, -1);
      ASSERT_EQ(seen.bg, -1);
    }
  }
  EXPECT_TRUE(emulator.cursor_visible);
  EXPECT_EQ(emulator.cursor().row, 0);
  EXPECT_EQ(emulator.cursor().col, 0);
}

TEST_F(TerminalBytesTest, SmallerTerminalShowsTheTopLeftPart) {
  TerminalRenderer renderer(true);
  renderer.set_size(20, 60);
  Emulator small(20, 60, true);
  screens->screen_init();
  screens->open_main_window();
  std::string previous = "nodelist.345", diff = "nodediff.352", next = "nodelist.352";
  screens->show_pass_names(previous, diff, next);
  std::string bytes;
  renderer.render(layer->image(), bytes);
  small.feed(bytes);
  EXPECT_EQ(small.scrolled_lines, 0);
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 60; ++c) {
      std::uint8_t byte = layer->image().at(r, c).ch;
      std::string_view want = cp437_utf8(byte);
      Emulator::Seen seen = small.at(r, c);
      std::uint32_t expected = static_cast<unsigned char>(want[0]);
      if (want.size() == 3) {
        expected = (static_cast<std::uint32_t>(want[0] & 0x0F) << 12) |
                   (static_cast<std::uint32_t>(want[1] & 0x3F) << 6) |
                   static_cast<std::uint32_t>(want[2] & 0x3F);
      }
      ASSERT_EQ(seen.ch, expected) << r << "," << c;
    }
  }
}

class AsciiTerminalBytesTest : public TerminalBytesTest {
 protected:
  bool utf8() const override { return false; }
};

TEST_F(AsciiTerminalBytesTest, BoxesInPlainAscii) {
  screens->screen_init();
  screens->open_main_window();
  screens->open_crc_checkpoint();
  pump();
  expect_cell(0, 0, '+', kBrightCyan, kAnsiBlue);
  expect_cell(0, 1, '=', kBrightCyan, kAnsiBlue);
  expect_cell(1, 0, '|', kBrightCyan, kAnsiBlue);
  expect_cell(5, 20, '+', kBrightCyan, kAnsiBlue);
}

#else

TEST(TerminalBytes, NeedsLibvterm) { GTEST_SKIP() << "libvterm-dev is not installed"; }

#endif

}  // namespace
