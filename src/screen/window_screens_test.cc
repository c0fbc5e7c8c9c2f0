#include "screen/window_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/screen_cells.h"
#include "testing/scripted_keyboard.h"
#include "tui/text_window.h"

namespace zelt {

namespace {

// What the screens answer for a text that does not fit.
constexpr int kDoesNotFit = static_cast<int>(WindowResult::does_not_fit);

// `line` without the blanks at its ends.
std::string trimmed(const std::string& line) {
  // An all-blank line gives npos here, and `substr` would throw on it; hence the early return.
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

class ScreensTest : public ::testing::Test, public ScreenCells {
 public:
  const TextWindowLayer& shown_layer() const override { return layer; }

 protected:
  RunOptions options;
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  RecordingDisplay display;
  StringOutput out;
  RecordingSpeaker speaker;
  TextWindowLayer layer{display, keys, clock, out};
  WindowScreens screens{options, layer, speaker, clock};

  // Screens on the same layer, drawn as other options say.
  WindowScreens screens_with(const RunOptions& other) {
    return WindowScreens(other, layer, speaker, clock);
  }
  static RunOptions silent_options() {
    RunOptions o;
    o.silent = 1;
    return o;
  }
  void start_run() { start_run(screens); }
  // The display has to be started by `screen_init` before the main window is drawn on it.
  static void start_run(WindowScreens& s) {
    s.screen_init();
    s.open_main_window();
  }
  void show_names(std::string previous, std::string diff, std::string next) {
    screens.show_pass_names(previous, diff, next);
  }
  // `text` filled with blanks to `width` columns (the main window's 78
  // interior columns unless told).
  static std::string pad(const std::string& text, std::size_t width = 78) {
    // `min` keeps the unsigned subtraction from wrapping round: a text longer than `width` comes
    // back unchanged instead of asking for a huge string.
    return text + std::string(width - std::min(width, text.size()), ' ');
  }

  // The lines of the plain help, as a pipe gets them.
  std::vector<std::string> plain_help_lines() {
    // The help goes to an output of its own, so that `out` holds only what the test itself caused.
    StringOutput written;
    TextWindowLayer plain_layer(display, keys, clock, written);
    WindowScreens plain(options, plain_layer, speaker, clock, ScreensOutput{.plain_help = true});
    EXPECT_TRUE(plain.show_help());
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Cuts at each line feed and drops the feed itself. Text after the last line feed would not be
    // returned.
    for (std::size_t end; (end = written.text.find('\n', from)) != std::string::npos;
         from = end + 1) {
      lines.push_back(written.text.substr(from, end - from));
    }
    return lines;
  }

  // The notice line on screen row `row` of a window whose interior spans
  // columns `first` to `last`: the one run of yellow-on-magenta cells on the
  // row, inside the interior, centred (as many columns on its left as on its
  // right, or one more on the left), the rest of the interior's row blank.
  std::string notice_on_row(int row, int first, int last) const {
    // `start` keeps the first matching column and `end` the latest one. A match that does not
    // directly follow `end` means a gap, which is reported as a notice cut in two.
    int start = -1, end = -1;
    for (int c = 0; c < kScreenColumns; ++c) {
      if (attr(row, c) != 0x5E) continue;
      if (start < 0) start = c;
      if (end >= 0 && end != c - 1) ADD_FAILURE() << "the notice is cut in two on row " << row;
      end = c;
    }
    if (start < 0) {
      ADD_FAILURE() << "no notice on row " << row;
      return "";
    }
    EXPECT_GE(start, first) << row;
    EXPECT_LE(end, last) << row;
    // An odd remainder puts the extra column on the left: a notice of 51 columns in 78 leaves 27,
    // that is 14 on the left and 13 on the right.
    const int left_margin = start - first, right_margin = last - end;
    EXPECT_TRUE(left_margin == right_margin || left_margin == right_margin + 1)
        << "row " << row << ": " << left_margin << " columns left, " << right_margin << " right";
    EXPECT_EQ(text(row, first, start - 1), std::string(static_cast<std::size_t>(left_margin), ' '));
    EXPECT_EQ(text(row, end + 1, last), std::string(static_cast<std::size_t>(right_margin), ' '));
    return text(row, start, end);
  }

  // The frame of the error box as it stands while the box waits for its key.
  struct Box {
    int top = -1, left = -1, bottom = -1, right = -1;
  };
  Box box_while_waiting(const std::string& message, const std::string& detail = {}) {
    Box box;
    keys.on_wait = [&] {
      const ScreenImage& image = layer.image();
      for (int r = 0; r < kScreenRows && box.top < 0; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
          if (image.at(r, c).ch == 0xDA && image.at(r, c).attr == 0x4F) {
            box.top = r;
            box.left = c;
            break;
          }
        }
      }
      if (box.top < 0) return;
      int r = box.top;
      while (image.at(r + 1, box.left).ch == 0xB3) ++r;
      box.bottom = r + 1;
      int c = box.left;
      while (c + 1 < kScreenColumns && image.at(box.bottom, c + 1).ch == 0xC4) ++c;
      box.right = c + 1;
    };
    screens.error_box(message, detail);
    keys.on_wait = nullptr;
    return box;
  }
};

// A title is centred by halves rounded down: 35 columns over an interior of 78 that begins at
// column 1 start at 1 + 39 - 17 = 23. The frame's double line goes on directly at both sides of
// it.
TEST_F(ScreensTest, MainWindowFrameTitleNoticeAndCursor) {
  start_run();
  EXPECT_EQ(display.begins, 1);
  EXPECT_EQ(ch(0, 0), 0xC9);
  EXPECT_EQ(ch(24, 79), 0xBC);
  EXPECT_EQ(attr(0, 0), 0x1B);
  EXPECT_EQ(attr(12, 79), 0x1B);
  EXPECT_EQ(text(0, 23, 57), " ZELT -- NodeDiff Processor, v1.10 ");
  EXPECT_TRUE(attrs(0, 23, 57, 0x30));
  EXPECT_EQ(ch(0, 22), 0xCD);
  EXPECT_EQ(ch(0, 58), 0xCD);
  // The notice line, centred on interior row 2 in yellow on magenta: the
  // plain help's second line with a blank at each end.
  EXPECT_EQ(notice_on_row(3, 1, 78), " " + plain_help_lines().at(1) + " ");
  EXPECT_EQ(attr(3, 1), 0x1F);
  EXPECT_EQ(attr(10, 40), 0x1F);
  // The cursor is left at the start of the row below the notice.
  EXPECT_EQ(cursor(), std::make_pair(4, 1));
  EXPECT_FALSE(layer.image().cursor_visible);
  EXPECT_EQ(screens.main_window_handle(), 1);
}

// The labels with their blanks fill 21 columns, so names begin at column 22. A 12-letter name ends
// at 33 and leaves the cursor at 34, from where the next error box is placed.
TEST_F(ScreensTest, PassNamesStandUpperCasedAfterTheirLabels) {
  start_run();
  std::string previous = "nodelist.345", diff = "nodediff.352", next = "nodelist.352";
  screens.show_pass_names(previous, diff, next);
  EXPECT_EQ(text(13, 1, 33), "Previous NodeList:   NODELIST.345");
  EXPECT_EQ(text(14, 1, 33), "Current NodeDiff:    NODEDIFF.352");
  EXPECT_EQ(text(15, 1, 33), "Current NodeList:    NODELIST.352");
  for (int row = 13; row <= 15; ++row) {
    EXPECT_TRUE(attrs(row, 1, 21, 0x1F));
    EXPECT_TRUE(attrs(row, 22, 33, 0x1A));
  }
  EXPECT_EQ(cursor(), std::make_pair(15, 34));
}

// From column 22 a row has room for 57 letters, so the long names wrap and the 64-letter one
// reaches below row 15. The next pass has to wipe those rows as well as the ends of its own three.
TEST_F(ScreensTest, ShorterNamesOfALaterPassLeaveNothingOfTheEarlierOnes) {
  start_run();
  show_names("/p1/nodelist.", std::string(70, 'd'), "/p1/" + std::string(60, 'n'));
  show_names("/P2/NODELIST.123", "ME", "X");
  EXPECT_EQ(text(13, 1, 78), pad("Previous NodeList:   /P2/NODELIST.123"));
  EXPECT_EQ(text(14, 1, 78), pad("Current NodeDiff:    ME"));
  EXPECT_EQ(text(15, 1, 78), pad("Current NodeList:    X"));
  for (int row = 16; row <= 23; ++row) EXPECT_EQ(text(row, 1, 78), pad("")) << row;
  // The blanks behind each name are the interior's, not a name's colour.
  EXPECT_TRUE(attrs(13, 38, 78, 0x1F));
  EXPECT_TRUE(attrs(14, 24, 78, 0x1F));
  EXPECT_TRUE(attrs(15, 23, 78, 0x1F));
  for (int row = 16; row <= 23; ++row) EXPECT_TRUE(attrs(row, 1, 78, 0x1F)) << row;
  EXPECT_EQ(cursor(), std::make_pair(15, 23));
}

// The two bytes of "ä" must pass unchanged, which folding by locale would not promise. The shown
// text is measured in bytes, and each byte takes one cell.
TEST_F(ScreensTest, PassNamesOnlyFoldAToZ) {
  start_run();
  const std::string previous = "dir/nodelist.äx~";
  screens.show_pass_names(previous, "d", "n");
  const std::string shown = "DIR/NODELIST.äX~";
  EXPECT_EQ(text(13, 22, 21 + static_cast<int>(shown.size())), shown);
  EXPECT_EQ(text(14, 22, 22), "D");
}

// Of 60 letters 57 fit on row 15 and 3 go to row 16. The cursor follows them, so the box opens at
// 16 + 2 = 18 and does not cover the end of the path.
TEST_F(ScreensTest, LongNewNodelistPathWrapsAndMovesTheErrorBoxDown) {
  start_run();
  std::string path(60, 'p');
  show_names("a", "b", path);
  EXPECT_EQ(text(15, 22, 78), std::string(57, 'P'));
  EXPECT_EQ(text(16, 1, 3), "PPP");
  EXPECT_EQ(cursor(), std::make_pair(16, 4));
  Box box = box_while_waiting("Nodelist already exists, continuing to next pass");
  EXPECT_EQ(box.top, 18);
  EXPECT_EQ(box.bottom, 20);
}

// The main window comes to the top with the contents and the cursor it had, so the last names stay
// until the new pass shows its own.
TEST_F(ScreensTest, NewPassShowsTheMainWindowOverOldStatusWindows) {
  start_run();
  show_names("nodelist.345", "nodediff.352", "nodelist.352");
  screens.show_status("Processing NodeDiff");
  screens.show_status("Erasing Old Files");
  screens.activate_main_window();
  EXPECT_EQ(layer.active_handle(), screens.main_window_handle());
  EXPECT_EQ(text(17, 52, 72), std::string(21, ' '));  // the status area is main window again
  EXPECT_TRUE(attrs(17, 52, 72, 0x1F));
  EXPECT_EQ(text(15, 22, 33), "NODELIST.352");  // still the last pass's names
  EXPECT_EQ(cursor(), std::make_pair(15, 34));
}

TEST_F(ScreensTest, ErrorBoxOfTheExampleCoversRows17To19Columns29To79) {
  start_run();
  show_names("nodelist.345", "nodediff.352", "nodelist.352");
  // Compared with the image after the box has closed: each cell it covered must be put back.
  ScreenImage before = layer.image();
  const std::string message = "Error loading NodeDiff, continuing to next pass";
  bool checked = false;
  keys.on_wait = [&] {
    checked = true;
    EXPECT_EQ(ch(17, 29), 0xDA);
    EXPECT_EQ(ch(17, 79), 0xBF);
    EXPECT_EQ(ch(19, 29), 0xC0);
    EXPECT_EQ(ch(19, 79), 0xD9);
    EXPECT_TRUE(attrs(17, 29, 79, 0x4F));
    EXPECT_TRUE(attrs(19, 29, 79, 0x4F));
    EXPECT_EQ(attr(18, 29), 0x4F);
    EXPECT_EQ(attr(18, 79), 0x4F);
    // "[ Error ]" centred: 49 interior columns, from 30 + 24 - 4.
    EXPECT_EQ(text(17, 50, 58), "[ Error ]");
    EXPECT_TRUE(attrs(17, 50, 58, 0x4F));
    // One blank, the message, one blank, all yellow on red.
    EXPECT_EQ(text(18, 30, 78), " " + message + " ");
    EXPECT_TRUE(attrs(18, 30, 77, 0x4E));
    EXPECT_EQ(attr(18, 78), 0x4F);  // the blank after it is the interior's own
    EXPECT_EQ(out.text, "\a");      // the bell rang before the wait
    EXPECT_EQ(ch(16, 28), ' ');     // the main window around it is untouched
  };
  // The hook above runs inside this call. No key is scripted, so the box ends by its time-out.
  EXPECT_EQ(screens.error_box(message), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(layer.image().cells, before.cells);
  EXPECT_EQ(cursor(), std::make_pair(15, 34));
  EXPECT_EQ(layer.window_count(), 1);
}

// The box opens two rows below the cursor if its three rows fit: from row 20 it takes 22 to 24,
// the last row. From row 21 it would need row 25, so it goes above, to 21 - 4 = 17. It starts at
// the cursor's column and is as wide as the message plus 4, moved left when it would pass column
// 79: 20 letters need 24 columns, so it starts at 56 at the latest.
TEST_F(ScreensTest, ErrorBoxPlacementFollowsTheCursor) {
  struct Case {
    int row, column, length;
    Box box;
  } cases[] = {
      {20, 0, 12, {22, 0, 24, 15}},  // row 20: below
      {21, 0, 12, {17, 0, 19, 15}},  // row 21: above
      {24, 5, 12, {20, 5, 22, 20}},   {0, 0, 12, {2, 0, 4, 15}},
      {10, 70, 20, {12, 56, 14, 79}},  // pushed left to end on the last column
      {10, 55, 20, {12, 55, 14, 78}},  // 55 + 23 < 80: stays
      {10, 56, 20, {12, 56, 14, 79}},  // 56 + 23 = 79 < 80: stays, ends on 79
      {10, 57, 20, {12, 56, 14, 79}}, {3, 40, 76, {5, 0, 7, 79}},  // the widest box that fits
  };
  for (const Case& c : cases) {
    layer.set_cursor(c.row, c.column);
    Box box = box_while_waiting(std::string(static_cast<std::size_t>(c.length), 'm'));
    EXPECT_EQ(box.top, c.box.top) << c.row << "," << c.column;
    EXPECT_EQ(box.left, c.box.left) << c.row << "," << c.column;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.row << "," << c.column;
    EXPECT_EQ(box.right, c.box.right) << c.row << "," << c.column;
    // Closing the box puts the cursor back, so each case is measured from the position it set.
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.column));
  }
}

TEST_F(ScreensTest, ErrorBoxShowsItsDetailOnARowOfItsOwn) {
  // The file and why stand under the message, as the headless line gives
  // them; the box is as wide as the longer of the two, and a detail too long
  // for the screen is cut with "...".  A box with a detail is a row higher,
  // so it goes above the cursor from row 20.
  const std::string message = "Error loading NodeDiff, continuing to next pass";
  const std::string detail = "NODELIST.Z52: damaged archive: truncated";
  struct Case {
    int row, column;
    std::string detail;
    Box box;
  } cases[] = {
      {15, 34, detail, {17, 29, 20, 79}},
      {19, 0, detail, {21, 0, 24, 50}},
      {20, 0, detail, {15, 0, 18, 50}},
      {3, 0, std::string(90, 'd'), {5, 0, 8, 79}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    start_run();
    layer.set_cursor(c.row, c.column);
    const Box box = box_while_waiting(message, c.detail);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.bottom, c.box.bottom);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.column));
  }
  // The detail's own row, read while the box waits.
  struct Row {
    std::string detail, shown;
  } rows[] = {{detail, detail}, {std::string(90, 'd'), std::string(73, 'd') + "..."}};
  for (const Row& r : rows) {
    start_run();
    layer.set_cursor(3, 0);
    std::string row;
    keys.on_wait = [&] { row = text(7, 1, 1 + static_cast<int>(r.shown.size())); };
    EXPECT_EQ(screens.error_box(message, r.detail), 0);
    EXPECT_EQ(row, " " + r.shown);
  }
}

// 77 letters need 81 columns, one more than the screen has. The refusal must come before the bell
// and the wait, or the user would hear an error and stare at nothing for ten seconds.
TEST_F(ScreensTest, ErrorBoxTooWideDrawsNothingRingsNothingWaitsForNothing) {
  start_run();
  ScreenImage before = layer.image();
  std::uint64_t start = clock.now_ms;
  EXPECT_EQ(screens.error_box(std::string(77, 'w')), kDoesNotFit);
  EXPECT_EQ(layer.image().cells, before.cells);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(keys.waits, 0);
  EXPECT_EQ(clock.now_ms, start);
}

// In the second case 'x' is discarded when the box opens and the full ten seconds pass. In the
// third 'x' is discarded as well, and 'y' ends the box after 1200 ms.
TEST_F(ScreensTest, ErrorBoxWaitsTenSecondsIgnoringKeysTypedBefore) {
  start_run();
  struct Case {
    std::vector<std::pair<int, std::uint64_t>> keys;
    std::uint64_t shown_ms;
  } cases[] = {
      {{}, 10000},
      {{{'x', 0}}, 10000},  // typed before the box: does not dismiss it
      {{{'x', 0}, {'y', 1200}}, 1200},
  };
  for (const Case& c : cases) {
    for (auto [key, after] : c.keys) keys.type(key, after);
    std::uint64_t start = clock.now_ms;
    EXPECT_EQ(screens.error_box("Quick CRC Failure"), 0);
    EXPECT_EQ(clock.now_ms - start, c.shown_ms);
    // Discarded or used, no scripted key is left to disturb the next case.
    EXPECT_EQ(keys.keys_left(), 0u);
  }
}

// An error can come before there is a main window, so the box must open on the bare screen. The
// message has 23 letters, the box 27 columns, 0 to 26, and afterwards no window is left.
TEST_F(ScreensTest, ErrorBoxBeforeTheMainWindowShows) {
  screens.screen_init();
  layer.set_cursor(0, 0);
  Box box = box_while_waiting("MEMORY ALLOCATION ERROR");
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 26);
  EXPECT_EQ(layer.window_count(), 0);
}

// Both sets of screens ring through the same layer into `out`, so the single "\a" at the end can
// only come from the one without /S.
TEST_F(ScreensTest, SilentSkipsTheBellOnly) {
  WindowScreens silent = screens_with(silent_options());
  start_run(silent);
  silent.alarm_beep();
  EXPECT_EQ(silent.error_box("Quick CRC Failure"), 0);
  EXPECT_EQ(out.text, "");
  screens.alarm_beep();  // without /S
  EXPECT_EQ(out.text, "\a");
}

// The interior has the 21 columns 52 to 72 with 62 in the middle. "Processing NodeDiff" has 19
// letters and starts at 62 - 9 = 53. Writing the text leaves the cursor at the interior's first
// cell.
TEST_F(ScreensTest, StatusWindowTextAndBorder) {
  start_run();
  EXPECT_EQ(screens.show_status("Processing NodeDiff"), 0);
  EXPECT_EQ(ch(16, 51), 0xC9);
  EXPECT_EQ(ch(18, 73), 0xBC);
  EXPECT_EQ(text(16, 56, 68), " ZELT Status ");
  EXPECT_TRUE(attrs(16, 56, 68, 0x30));
  EXPECT_EQ(attr(16, 55), 0x1B);
  EXPECT_EQ(text(17, 53, 71), "Processing NodeDiff");
  EXPECT_TRUE(attrs(17, 53, 71, 0x1E));
  EXPECT_EQ(attr(17, 52), 0x1B);  // the interior is light cyan on blue
  EXPECT_EQ(cursor(), std::make_pair(17, 52));
  // Each text from column 62 - length / 2.
  for (const char* status :
       {"Performing QuickCRC", "Erasing Old Files", "Calculating CRC", "Calling IMNC",
        "IMNC.EXE Not Found", "Calling FDNC", "FDNC.EXE Not Found"}) {
    EXPECT_EQ(screens.show_status(status), 0);
    // With an even length the spare column falls on the right: "Calling IMNC" has 12 letters and
    // takes 56 to 67, with 4 blanks before it and 5 after.
    int start = 62 - static_cast<int>(std::strlen(status)) / 2;
    EXPECT_EQ(text(17, start, start + static_cast<int>(std::strlen(status)) - 1), status);
  }
}

// The text has 22 letters for 21 columns. Unlike the error box, which draws nothing when its
// message does not fit, the status window stays open with its title and no text.
TEST_F(ScreensTest, StatusTextTooWideLeavesAnEmptyWindow) {
  start_run();
  EXPECT_EQ(screens.show_status("this text is too wide!"), kDoesNotFit);
  EXPECT_EQ(text(17, 52, 72), std::string(21, ' '));
  EXPECT_EQ(text(16, 56, 68), " ZELT Status ");
  EXPECT_EQ(layer.window_count(), 2);
}

// A CRC check opens a status window of its own instead of writing into the one already there.
// Ending it closes that window too, which uncovers the older text and makes the older window
// active again.
TEST_F(ScreensTest, AnEndedCrcCheckShowsTheStatusBeneathItAgain) {
  start_run();
  screens.show_status("Processing NodeDiff");
  int first = screens.status_window_handle();
  screens.begin_crc_check();
  EXPECT_NE(screens.status_window_handle(), first);
  EXPECT_EQ(text(17, 55, 69), "Calculating CRC");
  screens.end_crc_check();
  EXPECT_EQ(text(17, 53, 71), "Processing NodeDiff");
  EXPECT_EQ(layer.active_handle(), first);
}

// Closing works on whatever window is on top, so an end without a begun check would take away the
// status or even the main window. It therefore has to do nothing unless a check is open.
TEST_F(ScreensTest, EndingACrcCheckTwiceOrWithoutOneChangesNothing) {
  start_run();
  screens.end_crc_check();  // no check has begun: the main window stays
  EXPECT_EQ(layer.window_count(), 1);
  screens.show_status("Processing NodeDiff");
  screens.begin_crc_check();
  screens.end_crc_check();
  ScreenImage after_first = layer.image();
  screens.end_crc_check();
  EXPECT_EQ(layer.window_count(), 2);
  EXPECT_EQ(layer.image().cells, after_first.cells);
  EXPECT_EQ(text(17, 53, 71), "Processing NodeDiff");
}

// The window's interior is columns 21 to 56, rows 6 to 14. Only the 34 columns of the first line
// blink; column 55 already has the interior's plain colour.
TEST_F(ScreensTest, CrcCheckpointWindowAndValues) {
  start_run();
  show_names("nodelist.345", "nodediff.352", "nodelist.352");
  screens.begin_crc_check();
  EXPECT_EQ(text(17, 55, 69), "Calculating CRC");
  EXPECT_EQ(ch(5, 20), 0xC9);
  EXPECT_EQ(ch(15, 57), 0xBC);
  EXPECT_EQ(text(5, 23, 54), " ZELT - NodeDiff CRC CheckPoint ");
  EXPECT_TRUE(attrs(5, 23, 54, 0x30));
  EXPECT_EQ(text(8, 21, 54), "  NodeDiff processing is complete.");
  EXPECT_TRUE(attrs(8, 21, 54, 0x9E));
  EXPECT_EQ(attr(8, 55), 0x1F);
  EXPECT_EQ(text(9, 21, 54), "  Please stand by while the CRC is");
  EXPECT_EQ(text(10, 21, 39), "  being calculated.");
  EXPECT_TRUE(attrs(9, 21, 54, 0x1F));
  EXPECT_EQ(cursor(), std::make_pair(11, 21));

  // The smallest and the largest 16-bit values: zero is filled up to five digits, and 65535 must
  // not turn negative. The first argument is shown as the actual CRC, the second as the computed
  // one.
  screens.show_crc_values(0, 65535);
  EXPECT_EQ(text(12, 21, 48), "  Actual CRC:          00000");
  EXPECT_TRUE(attrs(12, 21, 43, 0x1F));
  EXPECT_TRUE(attrs(12, 44, 48, 0x1E));
  EXPECT_EQ(text(13, 21, 48), "  Computed CRC:        65535");
  EXPECT_TRUE(attrs(13, 23, 43, 0x1F));  // its two leading blanks keep 0x1E
  EXPECT_TRUE(attrs(13, 44, 48, 0x1C));
  EXPECT_EQ(cursor(), std::make_pair(14, 21));

  // The cursor stands at row 14, column 21 after the values, so the mismatch box opens at row 16,
  // below the checkpoint window's last row, and hides neither value.
  Box box = box_while_waiting("CRC mismatch");
  EXPECT_EQ(box.top, 16);
  EXPECT_EQ(box.bottom, 18);
  EXPECT_EQ(box.left, 21);
  EXPECT_EQ(box.right, 36);
}

// The values are decimal with leading zeros: 4660, which is 0x1234, appears as 04660.
TEST_F(ScreensTest, CrcValuesHaveFiveDigits) {
  start_run();
  screens.begin_crc_check();
  screens.show_crc_values(7, 4660);
  EXPECT_EQ(text(12, 44, 48), "00007");
  EXPECT_EQ(text(13, 44, 48), "04660");
}

TEST_F(ScreensTest, SuccessfulVerificationClosesBothWindows) {
  start_run();
  show_names("nodelist.345", "nodediff.352", "nodelist.352");
  screens.show_status("Processing NodeDiff");
  // Taken with the status window open, so the comparison fails if the end closes one window too
  // few or too many.
  ScreenImage before = layer.image();
  screens.begin_crc_check();
  screens.end_crc_check();
  EXPECT_EQ(layer.image().cells, before.cells);
}

// The help screen holds, in its frame, the lines the plain help gives a pipe:
// its notice, then every switch line on a row of its own from interior row
// 6, none cut, wrapped or over the frame, the rows between them and the key
// prompt blank.  A key ends it.
TEST_F(ScreensTest, HelpScreenShowsThePlainHelpsLinesInsideItsFrame) {
  // The plain help serves as the expected text, so a switch added to it must appear on the drawn
  // screen too. The switch lines run from two lines after the usage line up to the one that begins
  // with "   HELP,".
  const std::vector<std::string> plain = plain_help_lines();
  auto usage = std::find(plain.begin(), plain.end(), "Usage: zelt [switches]");
  ASSERT_LT(usage + 2, plain.end());
  auto words = std::find_if(usage + 2, plain.end(),
                            [](const std::string& line) { return line.rfind("   HELP,", 0) == 0; });
  ASSERT_NE(words, plain.end());
  const std::vector<std::string> switches(usage + 2, words);
  const int n = static_cast<int>(switches.size());
  // Without a lower limit an empty list would let the row loop below pass without checking
  // anything.
  ASSERT_GE(n, 13);  // /K (two lines), /M, /Q, /C, /F, /T, /S, /D, /I, /N, /O, /Z
  bool checked = false;
  keys.on_wait = [&] {
    checked = true;
    EXPECT_EQ(ch(1, 2), 0xC9);
    EXPECT_EQ(ch(24, 77), 0xBC);
    for (int row = 2; row <= 23; ++row) {
      EXPECT_EQ(ch(row, 2), 0xBA) << row;
      EXPECT_EQ(ch(row, 77), 0xBA) << row;
      EXPECT_EQ(attr(row, 2), 0x1B) << row;
      EXPECT_EQ(attr(row, 77), 0x1B) << row;
    }
    EXPECT_EQ(text(1, 27, 53), " ZELT v1.10 -- Help Screen ");
    EXPECT_TRUE(attrs(1, 27, 53, 0x1B));
    EXPECT_EQ(trimmed(notice_on_row(4, 3, 76)), plain.at(1));
    EXPECT_EQ(text(6, 22, 57), "For more information, read the docs!");
    EXPECT_TRUE(attrs(6, 22, 57, 0x1C));
    for (int row : {2, 3, 5, 7}) EXPECT_EQ(text(row, 3, 76), pad("", 74)) << row;
    for (int i = 0; i < n; ++i) {
      const int row = 8 + i;  // interior rows from 6
      EXPECT_EQ(text(row, 3, 76), pad(switches[i], 74)) << row;
      EXPECT_TRUE(attrs(row, 3, 76, 0x1F)) << row;
    }
    // The last line stands on row 21 at the latest; nothing below it.
    EXPECT_LE(8 + n - 1, 21);
    for (int row = 8 + n; row <= 22; ++row) {
      EXPECT_EQ(text(row, 3, 76), pad("", 74)) << row;
      EXPECT_TRUE(attrs(row, 3, 76, 0x1F)) << row;
    }
    EXPECT_EQ(text(23, 27, 52), "Press any key to continue.");
    EXPECT_TRUE(attrs(23, 27, 52, 0x1A));
    // After the last line, which has no line feed.
    EXPECT_EQ(cursor(), std::make_pair(8 + n - 1, 3 + static_cast<int>(switches.back().size())));
  };
  // The key comes after 4 seconds and must be what ends the help, as the elapsed time below shows.
  keys.type('k', 4000);
  std::uint64_t start = clock.now_ms;
  EXPECT_TRUE(screens.show_help());
  EXPECT_TRUE(checked);
  EXPECT_EQ(clock.now_ms - start, 4000u);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_TRUE(layer.image().cursor_visible);
  EXPECT_EQ(layer.window_count(), 0);
  // `show_help` starts the display by itself; nothing has called `screen_init` here.
  EXPECT_EQ(display.begins, 1);
}

// The help takes a key typed earlier as its answer, where the error box would discard it.
TEST_F(ScreensTest, KeyTypedAheadDismissesTheHelpScreenAtOnce) {
  keys.type('k');
  std::uint64_t start = clock.now_ms;
  screens.show_help();
  EXPECT_EQ(clock.now_ms, start);
  EXPECT_EQ(keys.keys_left(), 0u);
}

// Without a terminal a box is one line of plain ASCII on standard error,
// whatever its texts hold, with or without /S, and no bell byte goes to
// standard output (a cron job would mail it).  Nothing is drawn and nothing
// waits.
TEST_F(ScreensTest, HeadlessBoxesAreOnePrintableLineEachWithoutWaiting) {
  StringOutput errors;
  struct Case {
    const char* name;
    bool silent;
    std::string message, detail;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"with a detail", false, "Quick CRC Failure", "NODEDIFF.352 and NODELIST.345: differ",
       "zelt: Quick CRC Failure (NODEDIFF.352 and NODELIST.345: differ)\n"},
      {"without one", false, "CRC mismatch", "", "zelt: CRC mismatch\n"},
      {"/S: the line all the same", true, "CRC mismatch", "", "zelt: CRC mismatch\n"},
      {"control and 8-bit bytes in a file name", false, "Error loading NodeDiff",
       "N\x1b[2J\nD\xc3\xa9\x7f.352: not found",
       "zelt: Error loading NodeDiff (N?[2J?D???.352: not found)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.silent = c.silent ? 1 : 0;
    WindowScreens headless(o, layer, speaker, clock,
                           ScreensOutput{.plain_help = true, .headless = true, .errors = &errors});
    errors.text.clear();
    out.text.clear();
    keys.type('k', 100);
    EXPECT_EQ(headless.error_box(c.message, c.detail), 0);
    EXPECT_EQ(errors.text, c.line);
    EXPECT_EQ(keys.waits, 0);
    EXPECT_EQ(clock.slept_ms, 0u);
    EXPECT_EQ(layer.window_count(), 0);  // no box was opened
    EXPECT_EQ(out.text, "");             // no bell byte on standard output
  }
  // A compiler not found rings no bell either, nor does the bell alone.
  WindowScreens headless(RunOptions{}, layer, speaker, clock,
                         ScreensOutput{.plain_help = true, .headless = true, .errors = &errors});
  headless.alarm_status("FDNC.EXE Not Found", "not on PATH");
  headless.alarm_beep();
  EXPECT_EQ(out.text, "");
}

// Help or version text that cannot be written is said on standard error, and
// the screens answer false; written, they answer true and say nothing.
TEST_F(ScreensTest, LostHelpOrVersionIsSaidOnStandardError) {
  StringOutput errors;
  for (bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "plain help on a terminal");
    WindowScreens plain(options, layer, speaker, clock,
                        ScreensOutput{.plain_help = true, .headless = headless, .errors = &errors});
    // Back to successful writing, since the round before ended with the failure set.
    out.fail_with = 0;
    errors.text.clear();
    EXPECT_TRUE(plain.show_version());
    EXPECT_TRUE(plain.show_help());
    EXPECT_EQ(errors.text, "");
    // The failing output reports this error number, and its text must appear in the line. Both
    // failures are collected before the comparison, which also checks their order.
    out.fail_with = ENOSPC;
    EXPECT_FALSE(plain.show_version());
    EXPECT_FALSE(plain.show_help());
    EXPECT_EQ(errors.text,
              "zelt: Unable to write the version (standard output: No space left on device)\n"
              "zelt: Unable to write the help (standard output: No space left on device)\n");
  }
}

// The plain help must leave the key for whoever reads the keyboard next and must not start the
// display, as its reader may be a pipe.
TEST_F(ScreensTest, PlainHelpIsWrittenAsLinesWithNothingDrawnAndNoKeyWait) {
  WindowScreens plain(options, layer, speaker, clock, ScreensOutput{.plain_help = true});
  keys.type('k', 4000);
  std::uint64_t start = clock.now_ms;
  plain.show_help();
  EXPECT_EQ(clock.now_ms, start);
  EXPECT_EQ(keys.keys_left(), 1u);
  EXPECT_EQ(display.begins, 0);
  EXPECT_EQ(layer.window_count(), 0);
  const std::string& t = out.text;
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\n');
  // No escape sequence, bell or carriage return: the lines end in bare line feeds.
  EXPECT_EQ(t.find_first_of("\x1b\x07\r"), std::string::npos);
  // Searching backwards from position 0 can match only there, so this asks whether the text begins
  // with the line.
  EXPECT_EQ(t.rfind("ZELT v1.10 -- Help Screen\n", 0), 0u);
  for (const char* line :
       {"   /K  --  Deletes the old nodelist and this week's nodediff after\n",
        "   /O[n][PathName] - Output Nodelist file, upto 10.\n",
        "   /E  --  Exit with code 5 when a file of a pass could not be opened.\n", "--help, -h",
        "--version"}) {
    EXPECT_NE(t.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(t.find("Press any key"), std::string::npos);
}

// Every switch that parse_command_line (run/command_line.cc) reads stands in
// the plain help at the head of a line, the help screen's among them and
// the ones it has no room for after the help words.
TEST_F(ScreensTest, PlainHelpNamesEverySwitchOfTheCommandLine) {
  const std::vector<std::string> lines = plain_help_lines();
  auto words = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("   HELP,", 0) == 0; });
  ASSERT_NE(words, lines.end());
  for (const char* word : {"/K ", "/M ", "/Q ", "/C ", "/F ", "/T ", "/S ", "/DK ", "/I[n]",
                           "/N[n]", "/O[n]", "/Z ", "/E ", "/R ", "/RJ ", "--check "}) {
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(std::string("   ") + word, 0) == 0;
    });
    EXPECT_TRUE(listed) << word;
  }
  for (const char* word : {"HELP", "/?", "-?", " ?", "--help", "-h", "--version"}) {
    EXPECT_NE(words->find(word), std::string::npos) << word;
  }
  const auto check = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("   --check ", 0) == 0;
  });
  ASSERT_NE(check, lines.end());
  for (const char* option : {"--quiet", "--json", "FILE"}) {
    EXPECT_NE(check->find(option), std::string::npos) << option;
  }
}

// The version is two lines, each ended by a line feed, and needs neither a started display nor a
// window.
TEST_F(ScreensTest, VersionGoesToStandardOutputWithNothingDrawn) {
  screens.show_version();
  EXPECT_EQ(display.begins, 0);
  EXPECT_EQ(out.text.rfind("zelt 1.10\nLicense MIT ", 0), 0u) << out.text;
  EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 2);
  EXPECT_EQ(out.text.back(), '\n');
}

TEST_F(ScreensTest, DiskWriteErrorSirenTextsAndKey) {
  start_run();
  screens.show_status("Processing NodeDiff");
  // Runs when the siren starts its first tone, before the texts are written; the yellow on red
  // interior must still be blank then.
  speaker.on_first_tone = [&] {
    // The box stands empty while the siren sounds.
    EXPECT_EQ(ch(10, 4), 0xC9);
    EXPECT_EQ(attr(10, 4), 0x13);
    EXPECT_EQ(text(11, 5, 74), std::string(70, ' '));
    EXPECT_TRUE(attrs(11, 5, 74, 0x4E));
  };
  bool checked = false;
  keys.on_wait = [&] {
    checked = true;
    EXPECT_EQ(text(11, 12, 67), "Disk Write Error.  You might have run out of disk space.");
    EXPECT_TRUE(attrs(11, 12, 67, 0x4A));
    EXPECT_EQ(attr(11, 11), 0x4E);
    EXPECT_EQ(text(12, 34, 46), "Press Any Key");
    EXPECT_TRUE(attrs(12, 34, 46, 0x4A));
    EXPECT_EQ(ch(12, 33), 0xCD);
    EXPECT_EQ(attr(12, 33), 0x13);
  };
  // Keys typed earlier are not discarded here, so the wait adds no time: the whole call takes just
  // the siren's 501 * 7 = 3507 ms.
  keys.type('k', 2000);  // typed during the siren: it ends the wait at once
  std::uint64_t start = clock.now_ms;
  screens.disk_write_error();
  EXPECT_TRUE(checked);
  ASSERT_EQ(speaker.started.size(), 501u);
  // The pitch climbs by 3 from 0 to 1500, which makes 501 steps. Each started tone is also
  // stopped, so none goes on sounding while the box waits.
  for (std::size_t i = 0; i < speaker.started.size(); ++i) EXPECT_EQ(speaker.started[i], 3 * i);
  EXPECT_EQ(speaker.stops, 501);
  EXPECT_EQ(speaker.playing, 0);
  EXPECT_EQ(clock.slept_ms, 501u * 7u);
  EXPECT_EQ(clock.now_ms - start, 501u * 7u);
  EXPECT_EQ(speaker.bells, 1);  // no tones here: the bell rings once
  // The box stays: the run ends next.
  EXPECT_EQ(layer.window_count(), 3);
}

// /S keeps the ordinary bell out but not the siren. A speaker that can play tones needs no bell in
// its place, so the count stays 0, where the speaker without tones rang once.
TEST_F(ScreensTest, SirenSoundsWhateverSilentSaysAndNeedsNoBellWithTones) {
  WindowScreens silent = screens_with(silent_options());
  speaker.tones = true;
  start_run(silent);
  silent.disk_write_error();
  EXPECT_EQ(speaker.started.size(), 501u);
  EXPECT_EQ(speaker.bells, 0);
  EXPECT_EQ(out.text, "");
}

// Clearing blanks the image but closes no window and keeps the cursor hidden, so a later status
// shows on an empty screen without the main window coming back around it. Only the shutdown shows
// the cursor again and ends the display.
TEST_F(ScreensTest, ClearScreenAndShutdown) {
  start_run();
  screens.show_status("Calling FDNC");
  screens.clear_screen();
  for (const Cell& cell : layer.image().cells) EXPECT_EQ(cell, (Cell{' ', 0x0F}));
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
  EXPECT_FALSE(layer.image().cursor_visible);
  EXPECT_EQ(layer.window_count(), 2);
  screens.show_status("FDNC.EXE Not Found");  // drawn over the cleared screen
  EXPECT_EQ(attr(10, 10), 0x0F);
  screens.screen_shutdown();
  for (const Cell& cell : layer.image().cells) EXPECT_EQ(cell, (Cell{' ', 0x0F}));
  EXPECT_TRUE(layer.image().cursor_visible);
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
  EXPECT_EQ(display.ends, 1);
}

// Each cell of the screen must use black, grey or white only: 0x07 is grey on black, 0x0F white on
// black and 0x70 black on grey.
TEST_F(ScreensTest, MonoSwitchMakesTheMainWindowGreyscale) {
  RunOptions mono_options;
  mono_options.mono = 1;
  WindowScreens mono = screens_with(mono_options);
  start_run(mono);
  std::string previous = "a", diff = "b", next = "c";
  mono.show_pass_names(previous, diff, next);
  for (const Cell& cell : layer.image().cells) {
    // Bit 7 is the blink and not a colour, so it is masked out before the comparison.
    std::uint8_t a = cell.attr & 0x7F;
    EXPECT_TRUE(a == 0x00 || a == 0x07 || a == 0x0F || a == 0x70) << std::hex << int(cell.attr);
  }
  EXPECT_EQ(attr(0, 30), 0x70);  // the title in reverse video
  EXPECT_TRUE(layer.mono());
}

}  // namespace

}  // namespace zelt
