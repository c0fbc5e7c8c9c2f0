// The program's screens as a terminal shows them: the bytes a Terminal writes
// for the windows, read back by a terminal emulator (libvterm).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "screen/window_screens.h"
#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/scripted_keyboard.h"
#include "tui/speaker.h"
#include "tui/terminal.h"
#include "tui/terminal_renderer.h"
#include "tui/text_window.h"

#ifdef ZELT_HAVE_VTERM
#include <vterm.h>
#endif

namespace zelt {

namespace {
#ifdef ZELT_HAVE_VTERM

// A terminal emulator fed with the bytes the program wrote.
class Emulator {
 public:
  // libvterm keeps the pointers to `callbacks_` and to this object, so an Emulator must stay where
  // it was built. The lambdas capture nothing because the library takes plain C function pointers;
  // they reach the object through `user`.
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
    // The hard reset comes after the callbacks are set, so that the properties it reports reach
    // them.
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  struct Seen {
    std::uint32_t ch;
    int fg, bg;  // palette index, -1 for the terminal's default
    bool blink, bold;
  };
  // A cell that was never written or was erased holds 0 and is read as a blank, so callers need
  // not tell the two apart.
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
  // A default colour also carries a concrete colour value, so the default is asked about first. An
  // RGB colour gives -2, which equals no palette index and not the default's -1 either, and so
  // fails the comparison.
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
  // Each object refers to the one built before it: the layer to the terminal, the screens to the
  // layer. TearDown therefore destroys them in reverse and closes the far end last, so the
  // Terminal still has a peer while it goes away. `utf8()` is asked here and not in a constructor,
  // where a derived class's override would not be called yet.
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
  // Feeds the emulator what has been written so far. MSG_DONTWAIT makes `recv` fail instead of
  // block once the socket is empty, which ends the loop; checks on the emulator see only what was
  // pumped before them.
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
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  StringOutput out;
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
// PC attributes count blue as 1 and red as 4, ANSI palettes the other way round, and 8 is the
// bright bit in both. Attribute 0x1B is thus background 1, ANSI 4 (blue), and foreground 8 + 2 +
// 1, ANSI 8 + 2 + 4 = 14 (bright cyan).
constexpr int kBrightCyan = 14, kBrightWhite = 15, kBrightYellow = 11, kBrightGreen = 10;

// The error box is 51 columns wide for its 47-letter message. From the cursor at column 34 it
// would pass the right edge, so it is pushed left to columns 29 to 79, two rows below the cursor's
// row 15.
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
  expect_cell(0, 24, 'Z', kAnsiBlack, kAnsiCyan);       // the title, 0x30
  expect_cell(3, 5, 'A', kBrightYellow, kAnsiMagenta);  // the notice, 0x5E
  expect_cell(13, 1, 'P', kBrightWhite, kAnsiBlue);     // a label, 0x1F
  expect_cell(13, 22, 'N', kBrightGreen, kAnsiBlue);    // a name, 0x1A
  expect_cell(10, 40, ' ', kBrightWhite, kAnsiBlue);
  EXPECT_FALSE(emulator.cursor_visible);
  EXPECT_EQ(emulator.scrolled_lines, 0);
  // Bright colours must come from palette indexes 8 to 15 alone; a bold attribute besides would
  // let a terminal change the font.
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      EXPECT_FALSE(emulator.at(r, c).bold) << r << "," << c;
      EXPECT_FALSE(emulator.at(r, c).blink) << r << "," << c;
    }
  }

  bool checked = false;
  // The box is on the screen only while `error_box` waits, so it is looked at from inside the
  // wait. `checked` shows that the wait took place.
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
  // Back behind the last name: column 22 plus 12 letters.
  EXPECT_EQ(emulator.cursor().row, 15);
  EXPECT_EQ(emulator.cursor().col, 34);
}

// In 0x9E bit 7 is the blink, 1 the blue background and 0xE the yellow text. The blanks leading
// the line blink too.
TEST_F(TerminalBytesTest, BlinkingTextInTheCheckpointWindow) {
  screens->screen_init();
  screens->open_main_window();
  screens->begin_crc_check();
  pump();
  expect_cell(8, 23, 'N', kBrightYellow, kAnsiBlue, true);  // 0x9E
  expect_cell(8, 21, ' ', kBrightYellow, kAnsiBlue, true);
  expect_cell(9, 23, 'P', kBrightWhite, kAnsiBlue, false);
  expect_cell(5, 24, 'Z', kAnsiBlack, kAnsiCyan, false);
}

// The first pump puts the windows on the emulator, so the blanks found later are the shutdown's
// work. -1 asks for the terminal's own colours, not for black.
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

// Renders the layer's image a second time, for 20 rows by 60 columns, and compares it cell by cell
// with the full-size terminal. Writing the bottom right cell must not scroll the small screen.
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
  pump();  // the same screen on the full-size terminal
  EXPECT_EQ(small.scrolled_lines, 0);
  EXPECT_EQ(small.at(0, 0).ch, 0x2554u);                            // the corner of the main window
  EXPECT_EQ(small.at(13, 22).ch, static_cast<std::uint32_t>('N'));  // its first name
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 60; ++c) {
      Emulator::Seen seen = small.at(r, c);
      Emulator::Seen full = emulator.at(r, c);
      ASSERT_EQ(seen.ch, full.ch) << r << "," << c;
      ASSERT_EQ(seen.fg, full.fg) << r << "," << c;
      ASSERT_EQ(seen.bg, full.bg) << r << "," << c;
    }
  }
}

class AsciiTerminalBytesTest : public TerminalBytesTest {
 protected:
  bool utf8() const override { return false; }
};

// The emulator still decodes UTF-8, in which ASCII bytes stand for themselves, so only the
// Terminal's setting differs here. The colours stay those of the line-drawing frames.
TEST_F(AsciiTerminalBytesTest, BoxesInPlainAscii) {
  screens->screen_init();
  screens->open_main_window();
  screens->begin_crc_check();
  pump();
  expect_cell(0, 0, '+', kBrightCyan, kAnsiBlue);
  expect_cell(0, 1, '=', kBrightCyan, kAnsiBlue);
  expect_cell(1, 0, '|', kBrightCyan, kAnsiBlue);
  expect_cell(5, 20, '+', kBrightCyan, kAnsiBlue);
}

#else

// Leaves a skipped test in the results where the library is absent, instead of no trace of these
// checks.
TEST(TerminalBytes, NeedsLibvterm) { GTEST_SKIP() << "libvterm-dev is not installed"; }

#endif

}  // namespace

}  // namespace zelt
