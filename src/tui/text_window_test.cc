#include "tui/text_window.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/screen_cells.h"
#include "testing/scripted_keyboard.h"

namespace {

class LayerTest : public ::testing::Test, public ScreenCells {
 public:
  const TextWindowLayer& shown_layer() const override { return layer; }

 protected:
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  RecordingDisplay display;
  StringOutput out;
  TextWindowLayer layer{display, keys, clock, out};

  // A background that differs in every cell, so that a wrong restore shows.
  void paint_background() {
    ASSERT_GT(layer.tw_open(0, 0, 24, 79, 5, 0x07, 0x07), 0);
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      layer.tw_set_attr(static_cast<std::uint8_t>(i % 7 + 1));
      layer.tw_putc(static_cast<char>('a' + i % 26));
    }
  }
};

TEST_F(LayerTest, OpenNumbersHandlesInOrderAndDrawsTheFrame) {
  EXPECT_EQ(layer.tw_open(2, 3, 6, 12, 0, 0x4F, 0x1E), 1);
  EXPECT_EQ(layer.tw_open(10, 10, 14, 30, 1, 0x1B, 0x1F), 2);
  EXPECT_EQ(layer.tw_open(0, 0, 0, 0, 5, 0x07, 0x70), 3);  // 1x1, no border
  EXPECT_EQ(layer.tw_error(), TW_OK);
  // Box type 0: single line, in the border attribute.
  EXPECT_EQ(ch(2, 3), 0xDA);
  EXPECT_EQ(ch(2, 7), 0xC4);
  EXPECT_EQ(ch(2, 12), 0xBF);
  EXPECT_EQ(ch(4, 3), 0xB3);
  EXPECT_EQ(ch(4, 12), 0xB3);
  EXPECT_EQ(ch(6, 3), 0xC0);
  EXPECT_EQ(ch(6, 12), 0xD9);
  EXPECT_EQ(attr(6, 12), 0x4F);
  EXPECT_EQ(text(3, 4, 11), std::string(8, ' '));
  EXPECT_EQ(attr(5, 11), 0x1E);
  // Box type 1: double line.
  EXPECT_EQ(ch(10, 10), 0xC9);
  EXPECT_EQ(ch(10, 20), 0xCD);
  EXPECT_EQ(ch(10, 30), 0xBB);
  EXPECT_EQ(ch(12, 10), 0xBA);
  EXPECT_EQ(ch(14, 10), 0xC8);
  EXPECT_EQ(ch(14, 30), 0xBC);
  // The borderless window's interior is its whole frame.
  EXPECT_EQ(attr(0, 0), 0x70);
  EXPECT_EQ(layer.active_handle(), 3);
}

TEST_F(LayerTest, OpenRefusesBadFramesAndBoxTypes) {
  struct Case {
    int top, left, bottom, right, box;
    int code;
  } cases[] = {
      {2, 2, 6, 10, 6, TW_BAD_BOX_TYPE},
      {2, 2, 6, 10, -1, TW_BAD_BOX_TYPE},
      {-1, 2, 6, 10, 0, TW_BAD_POSITION},
      {2, 2, 25, 10, 0, TW_BAD_POSITION},
      {2, 2, 6, 80, 1, TW_BAD_POSITION},
      {2, 2, 3, 10, 0, TW_BAD_POSITION},  // no interior row
      {2, 2, 6, 3, 1, TW_BAD_POSITION},
      {6, 2, 2, 10, 5, TW_BAD_POSITION},
      // Corners far off the screen, at the ends of the int range (found by
      // fuzz/text_window_fuzz.cc: their differences and sums overflowed).
      {0, 0, INT_MIN, 10, 0, TW_BAD_POSITION},
      {0, 0, 10, INT_MIN, 0, TW_BAD_POSITION},
      {49, 0, INT_MIN, 79, 0, TW_BAD_POSITION},
      {INT_MIN, 0, 10, 10, 0, TW_BAD_POSITION},
      {0, 0, INT_MAX, 10, 0, TW_BAD_POSITION},
      {INT_MAX, 0, 10, 10, 0, TW_BAD_POSITION},
      {0, 5, 10, -INT_MAX, 0, TW_BAD_POSITION},
  };
  ScreenImage before = layer.image();
  for (const Case& c : cases) {
    EXPECT_EQ(layer.tw_open(c.top, c.left, c.bottom, c.right, c.box, 0x1B, 0x1F), 0);
    EXPECT_EQ(layer.tw_error(), c.code) << c.top << "," << c.left << " box " << c.box;
  }
  EXPECT_EQ(layer.window_count(), 0);
  EXPECT_EQ(layer.image().cells, before.cells);
  // A refused window takes no handle.
  EXPECT_EQ(layer.tw_open(2, 2, 4, 4, 0, 0x1B, 0x1F), 1);
}

TEST_F(LayerTest, BoxTypesTwoToFourHaveTheirOwnBorders) {
  struct Case {
    int type;
    // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
    std::uint8_t border[8];
  } cases[] = {
      {2, {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE}},  // double horizontal, single vertical
      {3, {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD}},  // single horizontal, double vertical
      {4, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB}},  // solid block
  };
  for (const Case& c : cases) {
    ASSERT_GT(layer.tw_open(1, 1, 5, 9, c.type, 0x1B, 0x1F), 0);
    const std::uint8_t drawn[8] = {ch(1, 1), ch(1, 5), ch(1, 9), ch(3, 1),
                                   ch(3, 9), ch(5, 1), ch(5, 5), ch(5, 9)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(drawn[i], c.border[i]) << "type " << c.type << " " << i;
    layer.tw_close();
  }
  EXPECT_EQ(tw_box_characters(5), nullptr);
}

TEST_F(LayerTest, CloseRestoresWhatEachFrameCovered) {
  paint_background();
  ScreenImage background = layer.image();
  layer.tw_open(3, 5, 12, 40, 1, 0x1B, 0x1F);
  layer.tw_puts("first window");
  ScreenImage with_first = layer.image();
  layer.tw_open(8, 30, 20, 70, 0, 0x4F, 0x4E);
  layer.tw_puts("second window");
  EXPECT_EQ(layer.tw_close(), TW_OK);
  EXPECT_EQ(layer.image().cells, with_first.cells);
  EXPECT_EQ(layer.tw_close(), TW_OK);
  EXPECT_EQ(layer.image().cells, background.cells);
}

TEST_F(LayerTest, EveryWindowOperationNeedsAnOpenWindow) {
  ScreenImage before = layer.image();
  EXPECT_EQ(layer.tw_close(), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_unlink(0), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_unlink(1), TW_NO_SUCH_WINDOW);
  EXPECT_EQ(layer.tw_activate(1), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_title("T", TW_TITLE_CENTER, 0x30), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_border_text("B", 0, 1, 0x30), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_print_centered(0, 0x1E, "P"), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_goto(0, 0), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_set_attr(0x1E), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_clear_eol(), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_putc('x'), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_puts("xyz"), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_printf("%d", 5), TW_NO_WINDOW);
  EXPECT_EQ(layer.tw_error(), TW_NO_WINDOW);
  EXPECT_EQ(layer.image().cells, before.cells);
}

TEST_F(LayerTest, ClearEolBlanksFromTheCursorToTheRowsEndOnly) {
  ASSERT_GT(layer.tw_open(2, 10, 6, 19, 1, 0x1B, 0x1F), 0);  // interior 3 x 8
  layer.tw_puts("ABCDEFGHIJKLMNOPQRSTUVW");                  // all three rows but the last cell
  layer.tw_goto(1, 3);
  layer.tw_set_attr(0x2A);
  EXPECT_EQ(layer.tw_clear_eol(), TW_OK);
  EXPECT_EQ(text(3, 11, 18), "ABCDEFGH");
  EXPECT_EQ(text(4, 11, 18), "IJK     ");
  EXPECT_EQ(text(5, 11, 18), "QRSTUVW ");
  EXPECT_TRUE(attrs(4, 14, 18, 0x2A));
  EXPECT_EQ(text(4, 19, 19), text(3, 19, 19));  // the border stays
  EXPECT_EQ(cursor(), std::make_pair(4, 14));
}

TEST_F(LayerTest, ErrorCodeIsKeptUntilTheNextWindowOperation) {
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  EXPECT_EQ(layer.tw_goto(30, 0), TW_BAD_POSITION);
  // Operations outside the window set leave the code alone.
  layer.tw_set_cursor(3, 3);
  layer.tw_hide_cursor();
  layer.tw_clear_screen(0x0F);
  EXPECT_EQ(layer.tw_error(), TW_BAD_POSITION);
  EXPECT_EQ(layer.tw_goto(1, 1), TW_OK);
  EXPECT_EQ(layer.tw_error(), TW_OK);
}

TEST_F(LayerTest, UnlinkLeavesThePictureAndActivatesTheWindowBeneath) {
  int main = layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_goto(3, 4);
  int status = layer.tw_open(16, 51, 18, 73, 1, 0x1B, 0x1B);
  layer.tw_puts("status");
  ScreenImage with_status = layer.image();
  auto cursor_before = cursor();
  EXPECT_EQ(layer.tw_unlink(status), TW_OK);
  EXPECT_EQ(layer.image().cells, with_status.cells);
  EXPECT_EQ(cursor(), cursor_before);  // the hardware cursor stays
  EXPECT_EQ(layer.active_handle(), main);
  EXPECT_EQ(layer.tw_unlink(status), TW_NO_SUCH_WINDOW);
  // Output goes on in the main window at its own cursor.
  layer.tw_putc('M');
  EXPECT_EQ(ch(4, 5), 'M');
  EXPECT_EQ(cursor(), std::make_pair(4, 6));
  // The picture stays until something is drawn over it.
  EXPECT_EQ(text(17, 52, 57), "status");
}

TEST_F(LayerTest, UnlinkOfHandleZeroDropsTheActiveWindow) {
  int first = layer.tw_open(2, 2, 8, 20, 0, 0x1B, 0x1F);
  layer.tw_open(4, 4, 10, 30, 0, 0x4F, 0x4E);
  EXPECT_EQ(layer.tw_unlink(0), TW_OK);
  EXPECT_EQ(layer.active_handle(), first);
  EXPECT_EQ(layer.window_count(), 1);
}

TEST_F(LayerTest, UnlinkFromTheMiddleKeepsTheWindowsAboveRestorable) {
  paint_background();
  layer.tw_open(2, 2, 10, 30, 0, 0x1B, 0x1F);
  int middle = layer.tw_open(4, 10, 14, 50, 1, 0x1E, 0x1E);
  layer.tw_puts("middle");
  ScreenImage with_middle = layer.image();
  layer.tw_open(6, 20, 20, 60, 0, 0x4F, 0x4E);
  EXPECT_EQ(layer.tw_unlink(middle), TW_OK);
  EXPECT_EQ(layer.window_count(), 3);
  // Closing the top window shows the dropped window's picture again.
  layer.tw_close();
  EXPECT_EQ(layer.image().cells, with_middle.cells);
}

TEST_F(LayerTest, ActivateLiftsAWindowAndShowsItWhole) {
  paint_background();
  ScreenImage background = layer.image();
  int main = layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_goto(12, 0);
  layer.tw_puts("main window text that the boxes cover partly");
  ScreenImage main_alone = layer.image();
  auto main_cursor = cursor();
  layer.tw_open(10, 20, 16, 60, 0, 0x4F, 0x4E);
  layer.tw_puts("one");
  layer.tw_open(14, 40, 20, 70, 1, 0x1E, 0x1E);
  layer.tw_puts("two");

  EXPECT_EQ(layer.tw_activate(main), TW_OK);
  EXPECT_EQ(layer.active_handle(), main);
  EXPECT_EQ(layer.image().cells, main_alone.cells);
  EXPECT_EQ(cursor(), main_cursor);

  // What the main window now covers is the two boxes over the background,
  // exactly what the same boxes drawn without the main window give.
  TextWindowLayer reference(display, keys, clock, out);
  ASSERT_GT(reference.tw_open(0, 0, 24, 79, 5, 0x07, 0x07), 0);
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    reference.tw_set_attr(static_cast<std::uint8_t>(i % 7 + 1));
    reference.tw_putc(static_cast<char>('a' + i % 26));
  }
  reference.tw_open(10, 20, 16, 60, 0, 0x4F, 0x4E);
  reference.tw_puts("one");
  ScreenImage reference_one = reference.image();
  reference.tw_open(14, 40, 20, 70, 1, 0x1E, 0x1E);
  reference.tw_puts("two");

  layer.tw_close();
  EXPECT_EQ(layer.image().cells, reference.image().cells);
  layer.tw_close();
  EXPECT_EQ(layer.image().cells, reference_one.cells);
  layer.tw_close();
  EXPECT_EQ(layer.image().cells, background.cells);
}

TEST_F(LayerTest, ActivateOfTheActiveWindowDoesNothing) {
  int main = layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_set_cursor(7, 9);
  ScreenImage before = layer.image();
  EXPECT_EQ(layer.tw_activate(main), TW_OK);
  EXPECT_EQ(cursor(), std::make_pair(7, 9));
  EXPECT_EQ(layer.image().cells, before.cells);
  EXPECT_EQ(layer.tw_activate(main + 5), TW_NO_SUCH_WINDOW);
}

TEST_F(LayerTest, TitlesAreCentredOrCut) {
  struct Case {
    int left, right;
    const char* title;
    int start;          // first column of the title
    std::string shown;  // what stands there
  } cases[] = {
      {0, 79, " ZELT -- NodeDiff Processor, v1.10 ", 23, " ZELT -- NodeDiff Processor, v1.10 "},
      {2, 77, " ZELT v1.10 -- Help Screen ", 27, " ZELT v1.10 -- Help Screen "},
      {20, 57, " ZELT - NodeDiff CRC CheckPoint ", 23, " ZELT - NodeDiff CRC CheckPoint "},
      {29, 79, "[ Error ]", 50, "[ Error ]"},  // 49-character interior
      {10, 20, "[ Error ]", 11, "[ Error ]"},  // width 9 < 9 + 2: from left + 1
      {10, 16, "[ Error ]", 11, "[ Err"},      // cut to the 5-column interior
  };
  for (const Case& c : cases) {
    ASSERT_GT(layer.tw_open(3, c.left, 6, c.right, 1, 0x1B, 0x1F), 0);
    auto cursor_before = cursor();
    EXPECT_EQ(layer.tw_title(c.title, TW_TITLE_CENTER, 0x30), TW_OK);
    int end = c.start + static_cast<int>(c.shown.size()) - 1;
    EXPECT_EQ(text(3, c.start, end), c.shown) << c.title;
    EXPECT_EQ(attr(3, c.start), 0x30);
    EXPECT_EQ(ch(3, c.start - 1), c.start - 1 == c.left ? 0xC9 : 0xCD) << c.title;
    EXPECT_EQ(ch(3, end + 1), end + 1 == c.right ? 0xBB : 0xCD) << c.title;
    EXPECT_EQ(cursor(), cursor_before);
    layer.tw_close();
  }
  layer.tw_open(3, 3, 6, 30, 5, 0x1B, 0x1F);
  EXPECT_EQ(layer.tw_title("T", TW_TITLE_CENTER, 0x30), TW_NO_BORDER);
}

TEST_F(LayerTest, PrintCenteredKeepsTheCursorAndRefusesWhatDoesNotFit) {
  layer.tw_open(16, 51, 18, 73, 1, 0x1B, 0x1B);  // 21 interior columns
  layer.tw_goto(0, 3);
  EXPECT_EQ(layer.tw_print_centered(0, 0x1E, "Processing NodeDiff"), TW_OK);
  EXPECT_EQ(text(17, 53, 71), "Processing NodeDiff");
  EXPECT_EQ(attr(17, 53), 0x1E);
  EXPECT_EQ(cursor(), std::make_pair(17, 55));
  layer.tw_putc('x');  // the window's own cursor did not move either
  EXPECT_EQ(ch(17, 55), 'x');

  ScreenImage before = layer.image();
  EXPECT_EQ(layer.tw_print_centered(0, 0x1E, "twenty-two characters!"), TW_DOES_NOT_FIT);
  EXPECT_EQ(layer.tw_print_centered(1, 0x1E, "x"), TW_BAD_POSITION);
  EXPECT_EQ(layer.tw_print_centered(-1, 0x1E, "x"), TW_BAD_POSITION);
  EXPECT_EQ(layer.image().cells, before.cells);
  EXPECT_EQ(layer.tw_print_centered(0, 0x1E, "twenty-one characters"), TW_OK);
  EXPECT_EQ(text(17, 52, 72), "twenty-one characters");
}

TEST_F(LayerTest, BorderTextStandsFromTheOffsetAndMustFit) {
  layer.tw_open(10, 4, 12, 75, 1, 0x13, 0x4E);
  EXPECT_EQ(layer.tw_border_text("Press Any Key", TW_BORDER_BOTTOM, 30, 0x4A), TW_OK);
  EXPECT_EQ(text(12, 34, 46), "Press Any Key");
  EXPECT_EQ(attr(12, 34), 0x4A);
  EXPECT_EQ(layer.tw_border_text("ends on the corner", TW_BORDER_TOP, 75 - 4 - 18 + 1, 0x4A),
            TW_OK);
  EXPECT_EQ(ch(10, 75), 'r');
  ScreenImage before = layer.image();
  EXPECT_EQ(layer.tw_border_text("one too far", TW_BORDER_TOP, 75 - 4 - 11 + 2, 0x4A),
            TW_DOES_NOT_FIT);
  // Offsets at the end of the int range (found by fuzzing: the sum with the
  // window's column overflowed).
  EXPECT_EQ(layer.tw_border_text("x", TW_BORDER_TOP, INT_MAX - 1, 0x4A), TW_DOES_NOT_FIT);
  EXPECT_EQ(layer.tw_border_text("", TW_BORDER_BOTTOM, INT_MAX, 0x4A), TW_DOES_NOT_FIT);
  EXPECT_EQ(layer.image().cells, before.cells);
  layer.tw_open(0, 0, 5, 5, 5, 0x07, 0x07);
  EXPECT_EQ(layer.tw_border_text("x", TW_BORDER_TOP, 0, 0x07), TW_NO_BORDER);
}

TEST_F(LayerTest, HardwareCursorFollowsOnlyWhereItShould) {
  int main = layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));  // open
  layer.tw_goto(5, 10);
  EXPECT_EQ(cursor(), std::make_pair(6, 11));  // goto
  layer.tw_puts("abc");
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // text
  int box = layer.tw_open(10, 10, 14, 40, 0, 0x4F, 0x4E);
  EXPECT_EQ(cursor(), std::make_pair(11, 11));
  layer.tw_title("title", TW_TITLE_CENTER, 0x4F);
  layer.tw_border_text("border", TW_BORDER_BOTTOM, 2, 0x4F);
  layer.tw_print_centered(1, 0x4E, "centred");
  EXPECT_EQ(cursor(), std::make_pair(11, 11));  // none of these move it
  layer.tw_close();
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // close: the window beneath
  box = layer.tw_open(10, 10, 14, 40, 0, 0x4F, 0x4E);
  layer.tw_activate(main);
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // activate
  layer.tw_activate(box);
  layer.tw_goto(2, 5);
  layer.tw_unlink(box);
  EXPECT_EQ(cursor(), std::make_pair(13, 16));  // unlink: stays
  layer.tw_set_cursor(20, 70);
  EXPECT_EQ(cursor(), std::make_pair(20, 70));
  layer.tw_clear_screen(0x0F);
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(LayerTest, HiddenCursorComesBackOnlyWhenHidden) {
  EXPECT_TRUE(layer.image().cursor_visible);
  layer.tw_show_cursor();
  EXPECT_TRUE(layer.image().cursor_visible);
  layer.tw_hide_cursor();
  EXPECT_FALSE(layer.image().cursor_visible);
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_puts("text does not show it");
  EXPECT_FALSE(layer.image().cursor_visible);
  layer.tw_show_cursor();
  EXPECT_TRUE(layer.image().cursor_visible);
}

TEST_F(LayerTest, OutputWrapsAndScrollsInsideTheInterior) {
  // Interior: rows 3-5, columns 11-15 (3 rows of 5).
  layer.tw_open(2, 10, 6, 16, 0, 0x1B, 0x1F);
  layer.tw_set_attr(0x1E);
  layer.tw_puts("ABCDE");
  EXPECT_EQ(cursor(), std::make_pair(4, 11));  // past the last column: next row
  layer.tw_puts("FGHIJKLMNO");
  // The last cell was written: the interior scrolled, the cursor on the new row.
  EXPECT_EQ(text(3, 11, 15), "FGHIJ");
  EXPECT_EQ(text(4, 11, 15), "KLMNO");
  EXPECT_EQ(text(5, 11, 15), "     ");
  EXPECT_EQ(attr(5, 11), 0x1F);  // the new row in the interior attribute
  EXPECT_EQ(cursor(), std::make_pair(5, 11));
  layer.tw_puts("PQ");
  EXPECT_EQ(text(5, 11, 15), "PQ   ");
  EXPECT_EQ(attr(5, 12), 0x1E);
  // The border is untouched.
  EXPECT_EQ(ch(2, 10), 0xDA);
  EXPECT_EQ(ch(6, 16), 0xD9);
  EXPECT_EQ(ch(3, 16), 0xB3);
}

TEST_F(LayerTest, LineFeedCarriageReturnAndBell) {
  layer.tw_open(2, 10, 6, 16, 0, 0x1B, 0x1F);
  layer.tw_puts("ab\ncd\rX");
  EXPECT_EQ(text(3, 11, 15), "ab   ");
  EXPECT_EQ(text(4, 11, 15), "Xd   ");
  EXPECT_EQ(cursor(), std::make_pair(4, 12));
  layer.tw_puts("\a");
  EXPECT_EQ(out.text, "\a");
  EXPECT_EQ(cursor(), std::make_pair(4, 12));  // the bell prints nothing
  EXPECT_EQ(ch(4, 12), 'd');
  layer.tw_puts("\n\n\n");  // line feeds past the last row scroll too
  EXPECT_EQ(text(3, 11, 15), "     ");
  EXPECT_EQ(cursor(), std::make_pair(5, 11));
}

TEST_F(LayerTest, EscapeASwitchesTheTextAttribute) {
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_puts(
      "\033A\x4E"
      "ab\033A\x1A"
      "c");
  EXPECT_EQ(text(1, 1, 3), "abc");
  EXPECT_EQ(attr(1, 1), 0x4E);
  EXPECT_EQ(attr(1, 2), 0x4E);
  EXPECT_EQ(attr(1, 3), 0x1A);
  EXPECT_EQ(cursor(), std::make_pair(1, 4));
  // The switch also works spread over single characters, and the attribute
  // stays for later output.
  layer.tw_putc('\033');
  layer.tw_putc('A');
  layer.tw_putc('\x9E');
  layer.tw_putc('d');
  EXPECT_EQ(ch(1, 4), 'd');
  EXPECT_EQ(attr(1, 4), 0x9E);
  layer.tw_printf("%c", 'e');
  EXPECT_EQ(attr(1, 5), 0x9E);
  // ESC without 'A' is shown as its glyph and the next byte as usual.
  layer.tw_puts("\033x");
  EXPECT_EQ(ch(1, 6), 0x1B);
  EXPECT_EQ(ch(1, 7), 'x');
}

TEST_F(LayerTest, PrintfFormatsAtMost255Characters) {
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);  // 78 columns a row
  layer.tw_printf("\033A%c%05u|%s", 0x1C, 42u, std::string(300, 'x').c_str());
  EXPECT_EQ(text(1, 1, 7), "00042|x");
  EXPECT_EQ(attr(1, 1), 0x1C);
  // 255 characters in all, the first three the attribute switch: 252 shown.
  EXPECT_EQ(cursor(), std::make_pair(1 + 252 / 78, 1 + 252 % 78));
}

TEST_F(LayerTest, ClearScreenKeepsTheStack) {
  int main = layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_open(5, 5, 10, 20, 0, 0x4F, 0x4E);
  layer.tw_clear_screen(0x0F);
  for (const Cell& cell : layer.image().cells) EXPECT_EQ(cell, (Cell{' ', 0x0F}));
  EXPECT_EQ(layer.window_count(), 2);
  // Closing the box still puts back what it covered when it opened.
  layer.tw_close();
  EXPECT_EQ(layer.image().at(5, 5), (Cell{' ', 0x1F}));
  EXPECT_EQ(layer.image().at(11, 21), (Cell{' ', 0x0F}));  // outside the box: still cleared
  EXPECT_EQ(layer.image().at(0, 0), (Cell{' ', 0x0F}));
  EXPECT_EQ(layer.active_handle(), main);
}

TEST_F(LayerTest, TimedWaitDiscardsKeysTypedBefore) {
  layer.tw_video_init();
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  struct Case {
    std::vector<std::pair<int, std::uint64_t>> keys;  // (key, ms from now)
    int ticks;
    int result;
    std::uint64_t waited_ms;
    std::size_t keys_left;
  } cases[] = {
      {{}, 182, -1, 10000, 0},                    // no key: the whole 182 ticks
      {{{'a', 0}, {'b', 0}}, 182, -1, 10000, 0},  // typed before: discarded
      {{{'a', 0}, {'k', 2500}}, 182, 'k', 2500, 0},
      {{{'z', 10001}}, 182, -1, 10000, 1},  // too late
      {{}, 1, -1, 55, 0},                   // one tick is 1/18.2 s
      {{}, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    ScriptedKeyboard fresh(clock);
    TextWindowLayer waiting(display, fresh, clock, out);
    waiting.tw_video_init();
    for (auto [key, after] : c.keys) fresh.type(key, after);
    std::uint64_t start = clock.now_ms;
    int shows_before = display.shows;
    EXPECT_EQ(waiting.tw_wait_key_timed(c.ticks), c.result);
    EXPECT_EQ(clock.now_ms - start, c.waited_ms) << c.ticks;
    EXPECT_GT(display.shows, shows_before);  // the picture is shown before waiting
    EXPECT_EQ(fresh.keys_left(), c.keys_left);
  }
}

TEST_F(LayerTest, PlainKeyReadDiscardsNothing) {
  keys.type('q');
  keys.type('r', 500);
  std::uint64_t start = clock.now_ms;
  EXPECT_EQ(layer.tw_read_key(), 'q');
  EXPECT_EQ(clock.now_ms, start);
  EXPECT_EQ(layer.tw_read_key(), 'r');
  EXPECT_EQ(clock.now_ms, start + 500);
}

TEST(MonoAttribute, MapsToBlackGreyAndWhiteKeepingBlink) {
  struct Case {
    std::uint8_t in, out;
  } cases[] = {
      {0x0F, 0x0F}, {0x07, 0x07}, {0x00, 0x00}, {0x08, 0x07}, {0x01, 0x07}, {0x13, 0x07},
      {0x1A, 0x0F}, {0x1B, 0x0F}, {0x1F, 0x0F}, {0x1C, 0x0F}, {0x30, 0x70}, {0x4F, 0x70},
      {0x4E, 0x70}, {0x4A, 0x70}, {0x5E, 0x70}, {0x9E, 0x8F}, {0xC7, 0xF0}, {0x70, 0x70},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mono_attribute(c.in), c.out) << std::hex << int(c.in);
    EXPECT_EQ(mono_attribute(mono_attribute(c.in)), c.out);
  }
}

TEST_F(LayerTest, MonochromeShowsOnlyBlackGreyAndWhite) {
  layer.tw_set_mono();
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_title(" title ", TW_TITLE_CENTER, 0x30);
  layer.tw_puts(
      "\033A\x9E"
      "blink\033A\x4E"
      "red");
  for (const Cell& cell : layer.image().cells) {
    std::uint8_t a = cell.attr & 0x7F;
    EXPECT_TRUE(a == 0x00 || a == 0x07 || a == 0x0F || a == 0x70) << std::hex << int(cell.attr);
  }
  EXPECT_EQ(attr(1, 1), 0x8F);
  EXPECT_EQ(attr(1, 6), 0x70);
  EXPECT_EQ(attr(0, 37), 0x70);
}

TEST_F(LayerTest, VideoInitAndDoneTakeTheDisplayOverAndBack) {
  layer.tw_flush();
  EXPECT_EQ(display.shows, 0);  // nothing is shown before the screen is set up
  layer.tw_video_init();
  layer.tw_open(0, 0, 24, 79, 1, 0x1B, 0x1F);
  layer.tw_flush();
  EXPECT_EQ(display.begins, 1);
  EXPECT_EQ(display.last.cells, layer.image().cells);
  layer.tw_video_done();
  EXPECT_EQ(display.ends, 1);
}

}  // namespace
