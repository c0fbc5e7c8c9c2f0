#include "tui/text_window.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/screen_cells.h"
#include "testing/scripted_keyboard.h"
#include "text/cp437.h"

namespace zelt {

namespace {

// The layer holds references to the four devices and the keyboard one to the clock, so the members
// are declared in the order they need each other, with the layer last. shown_layer tells
// ScreenCells which layer to look at.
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
    // This window stays open beneath whatever the test opens next: it has handle 1 and counts in
    // window_count. Without a border its interior is the whole screen, so each write fills one
    // screen cell.
    ASSERT_TRUE(layer.open({0, 0, 24, 79}, BoxStyle::none, 0x07, 0x07));
    // Letters repeat after 26 cells and attributes after 7, so a pair comes back after 182, more
    // than two rows. The last write fills the bottom right cell and scrolls once: row 0 then
    // starts with i = 80, a 'c' in attribute 4, and row 24 is blank in 0x07.
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      layer.set_attr(static_cast<std::uint8_t>(i % 7 + 1));
      layer.write(static_cast<char>('a' + i % 26));
    }
  }
};

// Three windows that do not overlap, so that all their cells can be checked while they are open.
// The last is a single cell, which is allowed without a border because the interior then needs no
// extra rows or columns.
TEST_F(LayerTest, OpenNumbersHandlesInOrderAndDrawsTheFrame) {
  EXPECT_EQ(layer.open({2, 3, 6, 12}, BoxStyle::single_line, 0x4F, 0x1E).handle, 1);
  EXPECT_EQ(layer.open({10, 10, 14, 30}, BoxStyle::double_line, 0x1B, 0x1F).handle, 2);
  const OpenedWindow tiny = layer.open({0, 0, 0, 0}, BoxStyle::none, 0x07, 0x70);  // 1x1
  EXPECT_EQ(tiny.handle, 3);
  EXPECT_EQ(tiny.result, WindowResult::ok);
  // Box type 0: single line, in the border attribute.
  EXPECT_EQ(ch(2, 3), 0xDA);
  EXPECT_EQ(ch(2, 7), 0xC4);
  EXPECT_EQ(ch(2, 12), 0xBF);
  EXPECT_EQ(ch(4, 3), 0xB3);
  EXPECT_EQ(ch(4, 12), 0xB3);
  EXPECT_EQ(ch(6, 3), 0xC0);
  EXPECT_EQ(ch(6, 12), 0xD9);
  EXPECT_EQ(attr(6, 12), 0x4F);
  // The frame spans columns 3 to 12, which leaves columns 4 to 11 as interior: eight blanks.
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
  // The box number is a plain int so that values outside BoxStyle can be passed. Number 5 is
  // valid, and its case fails on the upside-down frame instead: bottom - top is 2 - 6 = -4. A
  // bordered frame from row 2 to row 3 has a distance of 1 where 2 is needed. Wherever a corner is
  // off the screen, open refuses before it subtracts.
  struct Case {
    int top, left, bottom, right, box;
    WindowResult result;
  } cases[] = {
      {2, 2, 6, 10, 6, WindowResult::bad_box_style},
      {2, 2, 6, 10, -1, WindowResult::bad_box_style},
      {-1, 2, 6, 10, 0, WindowResult::bad_position},
      {2, 2, 25, 10, 0, WindowResult::bad_position},
      {2, 2, 6, 80, 1, WindowResult::bad_position},
      {2, 2, 3, 10, 0, WindowResult::bad_position},  // no interior row
      {2, 2, 6, 3, 1, WindowResult::bad_position},
      {6, 2, 2, 10, 5, WindowResult::bad_position},
      // Corners far off the screen, at the ends of the int range (found by
      // fuzz/text_window_fuzz.cc: their differences and sums overflowed).
      {0, 0, INT_MIN, 10, 0, WindowResult::bad_position},
      {0, 0, 10, INT_MIN, 0, WindowResult::bad_position},
      {49, 0, INT_MIN, 79, 0, WindowResult::bad_position},
      {INT_MIN, 0, 10, 10, 0, WindowResult::bad_position},
      {0, 0, INT_MAX, 10, 0, WindowResult::bad_position},
      {INT_MAX, 0, 10, 10, 0, WindowResult::bad_position},
      {0, 5, 10, -INT_MAX, 0, WindowResult::bad_position},
  };
  // The picture is compared once after all the cases, so a single cell drawn by one of the refused
  // calls would show.
  ScreenImage before = layer.image();
  for (const Case& c : cases) {
    const OpenedWindow opened =
        layer.open({c.top, c.left, c.bottom, c.right}, static_cast<BoxStyle>(c.box), 0x1B, 0x1F);
    // OpenedWindow converts to bool by its handle alone; the reason is checked separately below.
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.handle, 0);
    EXPECT_EQ(opened.result, c.result) << c.top << "," << c.left << " box " << c.box;
  }
  EXPECT_EQ(layer.window_count(), 0);
  EXPECT_EQ(layer.image().cells, before.cells);
  // A refused window takes no handle.
  EXPECT_EQ(layer.open({2, 2, 4, 4}, BoxStyle::single_line, 0x1B, 0x1F).handle, 1);
}

// Each bordered style draws its own eight characters, each on its own part
// of the frame (every cell of a side, not only one), in the border's
// attribute; every one of them is a box-drawing or block glyph, and no two
// styles look the same.
TEST_F(LayerTest, EveryBorderedStyleDrawsItsCharactersInPlace) {
  // BoxStyle::none is left out, having no characters to draw; its null is checked after the loop.
  const BoxStyle styles[] = {BoxStyle::single_line, BoxStyle::double_line,
                             BoxStyle::double_horizontal_single_vertical,
                             BoxStyle::single_horizontal_double_vertical, BoxStyle::solid_block};
  std::vector<std::vector<std::uint8_t>> seen;
  for (BoxStyle style : styles) {
    const int s = static_cast<int>(style);
    const std::uint8_t* box = box_characters(style);
    ASSERT_NE(box, nullptr) << s;
    // Rows 1 to 5 and columns 1 to 9 leave sides of seven and three cells between the corners,
    // enough to show a side that is drawn short.
    ASSERT_TRUE(layer.open({1, 1, 5, 9}, style, 0x1B, 0x1F));
    std::vector<std::uint8_t> drawn = {ch(1, 1), ch(1, 9), ch(5, 1), ch(5, 9)};
    EXPECT_EQ(drawn, (std::vector<std::uint8_t>{box[0], box[2], box[5], box[7]})) << s;
    for (int c = 2; c <= 8; ++c) {
      EXPECT_EQ(ch(1, c), box[1]) << s << " top " << c;
      EXPECT_EQ(ch(5, c), box[6]) << s << " bottom " << c;
    }
    for (int r = 2; r <= 4; ++r) {
      EXPECT_EQ(ch(r, 1), box[3]) << s << " left " << r;
      EXPECT_EQ(ch(r, 9), box[4]) << s << " right " << r;
    }
    for (int c = 1; c <= 9; ++c) EXPECT_TRUE(attr(1, c) == 0x1B && attr(5, c) == 0x1B) << s;
    for (int i = 0; i < 8; ++i) {
      // U+2500 to U+259F: E2 94 80 to E2 96 9F in UTF-8.
      const std::string_view glyph = cp437_utf8(box[i]);
      EXPECT_TRUE(glyph.size() == 3 && glyph[0] == '\xe2' &&
                  (glyph[1] == '\x94' || glyph[1] == '\x95' || glyph[1] == '\x96'))
          << s << " " << i;
    }
    // The eight characters are compared as a whole, since two styles may share some of them:
    // single_line and double_horizontal_single_vertical both have 0xB3 on their sides.
    std::vector<std::uint8_t> all(box, box + 8);
    for (const auto& other : seen) EXPECT_NE(all, other) << s;
    seen.push_back(all);
    // Closing here returns the stack to empty before the next style is drawn in the same place.
    layer.close();
  }
  EXPECT_EQ(box_characters(BoxStyle::none), nullptr);
  EXPECT_EQ(box_characters(static_cast<BoxStyle>(6)), nullptr);
  EXPECT_EQ(box_characters(static_cast<BoxStyle>(-1)), nullptr);
}

// The frames overlap in rows 8 to 12 and columns 30 to 40, so the second window saves part of the
// first one's picture as well as background. Closing in reverse order must bring back first the
// one picture and then the other.
TEST_F(LayerTest, CloseRestoresWhatEachFrameCovered) {
  paint_background();
  ScreenImage background = layer.image();
  layer.open({3, 5, 12, 40}, BoxStyle::double_line, 0x1B, 0x1F);
  layer.write("first window");
  ScreenImage with_first = layer.image();
  // Opened after the first window's text was written, so that text belongs to what has to come
  // back.
  layer.open({8, 30, 20, 70}, BoxStyle::single_line, 0x4F, 0x4E);
  layer.write("second window");
  EXPECT_EQ(layer.close(), WindowResult::ok);
  EXPECT_EQ(layer.image().cells, with_first.cells);
  EXPECT_EQ(layer.close(), WindowResult::ok);
  EXPECT_EQ(layer.image().cells, background.cells);
}

// The answers differ for unlink: handle 0 asks for the active window and gives no_window, while a
// number gives no_such_window even on an empty stack. activate checks for the empty stack first
// and gives no_window for a number too.
TEST_F(LayerTest, EveryWindowOperationNeedsAnOpenWindow) {
  ScreenImage before = layer.image();
  EXPECT_EQ(layer.close(), WindowResult::no_window);
  EXPECT_EQ(layer.unlink(0), WindowResult::no_window);
  EXPECT_EQ(layer.unlink(1), WindowResult::no_such_window);
  EXPECT_EQ(layer.activate(1), WindowResult::no_window);
  EXPECT_EQ(layer.title("T", TitlePosition::centred, 0x30), WindowResult::no_window);
  EXPECT_EQ(layer.border_text("B", BorderRow::top, 1, 0x30), WindowResult::no_window);
  EXPECT_EQ(layer.print_centered(0, 0x1E, "P"), WindowResult::no_window);
  EXPECT_EQ(layer.go_to(0, 0), WindowResult::no_window);
  EXPECT_EQ(layer.set_attr(0x1E), WindowResult::no_window);
  EXPECT_EQ(layer.clear_to_end_of_row(), WindowResult::no_window);
  EXPECT_EQ(layer.write('x'), WindowResult::no_window);
  EXPECT_EQ(layer.write("xyz"), WindowResult::no_window);
  EXPECT_EQ(layer.write(StyledText().in(0x1E).digits(5, 1)), WindowResult::no_window);
  EXPECT_EQ(layer.image().cells, before.cells);
}

TEST_F(LayerTest, ClearEolBlanksFromTheCursorToTheRowsEndOnly) {
  ASSERT_TRUE(layer.open({2, 10, 6, 19}, BoxStyle::double_line, 0x1B, 0x1F));  // interior 3 x 8
  // 23 letters for 24 cells. One more would fill the last cell, scroll the interior and lose the
  // first row.
  layer.write("ABCDEFGHIJKLMNOPQRSTUVW");  // all three rows but the last cell
  // Interior (1, 3) is screen (4, 14), because the interior starts at row 3 and column 11. The
  // letters I, J and K before it must stay.
  layer.go_to(1, 3);
  layer.set_attr(0x2A);
  EXPECT_EQ(layer.clear_to_end_of_row(), WindowResult::ok);
  EXPECT_EQ(text(3, 11, 18), "ABCDEFGH");
  EXPECT_EQ(text(4, 11, 18), "IJK     ");
  EXPECT_EQ(text(5, 11, 18), "QRSTUVW ");
  // The blanks take the text attribute just set, 0x2A, and not the interior attribute 0x1F.
  EXPECT_TRUE(attrs(4, 14, 18, 0x2A));
  EXPECT_EQ(text(4, 19, 19), text(3, 19, 19));  // the border stays
  EXPECT_EQ(cursor(), std::make_pair(4, 14));
}

TEST_F(LayerTest, UnlinkLeavesThePictureAndActivatesTheWindowBeneath) {
  int main = layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F).handle;
  // Gives the main window a cursor of its own at interior (3, 4), which it must still have after
  // the other window was opened and dropped.
  layer.go_to(3, 4);
  int status = layer.open({16, 51, 18, 73}, BoxStyle::double_line, 0x1B, 0x1B).handle;
  layer.write("status");
  ScreenImage with_status = layer.image();
  // This is the status window's cursor, at (17, 58) after six letters. unlink changes the active
  // window without calling follow_cursor, so the hardware cursor stays there until the next
  // output.
  auto cursor_before = cursor();
  EXPECT_EQ(layer.unlink(status), WindowResult::ok);
  EXPECT_EQ(layer.image().cells, with_status.cells);
  EXPECT_EQ(cursor(), cursor_before);  // the hardware cursor stays
  EXPECT_EQ(layer.active_handle(), main);
  // A handle is good for one removal; the window is no longer in the stack.
  EXPECT_EQ(layer.unlink(status), WindowResult::no_such_window);
  // Output goes on in the main window at its own cursor.
  layer.write('M');
  // Interior (3, 4) of the main window is screen (4, 5), so output continues from its stored
  // position and not from where the hardware cursor was left.
  EXPECT_EQ(ch(4, 5), 'M');
  EXPECT_EQ(cursor(), std::make_pair(4, 6));
  // The picture stays until something is drawn over it.
  EXPECT_EQ(text(17, 52, 57), "status");
}

TEST_F(LayerTest, UnlinkOfHandleZeroDropsTheActiveWindow) {
  int first = layer.open({2, 2, 8, 20}, BoxStyle::single_line, 0x1B, 0x1F).handle;
  layer.open({4, 4, 10, 30}, BoxStyle::single_line, 0x4F, 0x4E);
  EXPECT_EQ(layer.unlink(0), WindowResult::ok);
  EXPECT_EQ(layer.active_handle(), first);
  EXPECT_EQ(layer.window_count(), 1);
}

// The top window covers rows 6 to 14 and columns 20 to 50 of the middle one and has saved that
// part. Dropping the middle window must not touch this saved picture.
TEST_F(LayerTest, UnlinkFromTheMiddleKeepsTheWindowsAboveRestorable) {
  paint_background();
  layer.open({2, 2, 10, 30}, BoxStyle::single_line, 0x1B, 0x1F);
  int middle = layer.open({4, 10, 14, 50}, BoxStyle::double_line, 0x1E, 0x1E).handle;
  layer.write("middle");
  ScreenImage with_middle = layer.image();
  layer.open({6, 20, 20, 60}, BoxStyle::single_line, 0x4F, 0x4E);
  EXPECT_EQ(layer.unlink(middle), WindowResult::ok);
  // The background window, the first window and the top one remain.
  EXPECT_EQ(layer.window_count(), 3);
  // Closing the top window shows the dropped window's picture again.
  layer.close();
  EXPECT_EQ(layer.image().cells, with_middle.cells);
}

// The boxes overlap each other in rows 14 to 16 and columns 40 to 60, both on the main window.
// Cells there have three windows above the background, which is the case where activate has to
// hand each content to the right buffer.
TEST_F(LayerTest, ActivateLiftsAWindowAndShowsItWhole) {
  paint_background();
  ScreenImage background = layer.image();
  int main = layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F).handle;
  // Interior row 12 is screen row 13. The 44 letters fill columns 1 to 44, and box one, from
  // column 20 on, hides the later part of them.
  layer.go_to(12, 0);
  layer.write("main window text that the boxes cover partly");
  // Taken before the boxes open; after activate the main window has to look exactly like this
  // again.
  ScreenImage main_alone = layer.image();
  auto main_cursor = cursor();
  layer.open({10, 20, 16, 60}, BoxStyle::single_line, 0x4F, 0x4E);
  layer.write("one");
  layer.open({14, 40, 20, 70}, BoxStyle::double_line, 0x1E, 0x1E);
  layer.write("two");

  EXPECT_EQ(layer.activate(main), WindowResult::ok);
  EXPECT_EQ(layer.active_handle(), main);
  EXPECT_EQ(layer.image().cells, main_alone.cells);
  EXPECT_EQ(cursor(), main_cursor);

  // What the main window now covers is the two boxes over the background,
  // exactly what the same boxes drawn without the main window give.
  TextWindowLayer reference(display, keys, clock, out);
  ASSERT_TRUE(reference.open({0, 0, 24, 79}, BoxStyle::none, 0x07, 0x07));
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    reference.set_attr(static_cast<std::uint8_t>(i % 7 + 1));
    reference.write(static_cast<char>('a' + i % 26));
  }
  reference.open({10, 20, 16, 60}, BoxStyle::single_line, 0x4F, 0x4E);
  reference.write("one");
  // Kept between the two boxes, as the picture expected once the main window and box two are
  // closed.
  ScreenImage reference_one = reference.image();
  reference.open({14, 40, 20, 70}, BoxStyle::double_line, 0x1E, 0x1E);
  reference.write("two");

  // After activate the order from the bottom is background, one, two, main. These closes therefore
  // take away main, then two, then one, and each shows whether the saved cells were exchanged
  // correctly.
  layer.close();
  EXPECT_EQ(layer.image().cells, reference.image().cells);
  layer.close();
  EXPECT_EQ(layer.image().cells, reference_one.cells);
  layer.close();
  EXPECT_EQ(layer.image().cells, background.cells);
}

TEST_F(LayerTest, ActivateOfTheActiveWindowDoesNothing) {
  int main = layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F).handle;
  // Puts the hardware cursor away from the window's own cursor at (1, 1). Had activate gone on to
  // follow_cursor for the active window, the cursor would jump back.
  layer.set_cursor(7, 9);
  ScreenImage before = layer.image();
  EXPECT_EQ(layer.activate(main), WindowResult::ok);
  EXPECT_EQ(cursor(), std::make_pair(7, 9));
  EXPECT_EQ(layer.image().cells, before.cells);
  // Just one handle has been given out, so this number belongs to no window.
  EXPECT_EQ(layer.activate(main + 5), WindowResult::no_such_window);
}

TEST_F(LayerTest, TitlesAreCentredOrCut) {
  // In the first case the interior is 78 wide and the title 35 long: 0 + 1 + 39 - 17 = 23. In the
  // fourth they are 49 and 9, halved to 24 and 4: 29 + 1 + 24 - 4 = 50. In the last, 5 columns
  // remain of the 9 characters, so the title starts at left + 1 and loses its end.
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
    ASSERT_TRUE(layer.open({3, c.left, 6, c.right}, BoxStyle::double_line, 0x1B, 0x1F));
    auto cursor_before = cursor();
    EXPECT_EQ(layer.title(c.title, TitlePosition::centred, 0x30), WindowResult::ok);
    int end = c.start + static_cast<int>(c.shown.size()) - 1;
    EXPECT_EQ(text(3, c.start, end), c.shown) << c.title;
    EXPECT_EQ(attr(3, c.start), 0x30);
    // The cell beside the title must still be border: the corner when the title begins right next
    // to it, otherwise the horizontal line. The next check does the same at the right end, so a
    // title that runs too far is noticed.
    EXPECT_EQ(ch(3, c.start - 1), c.start - 1 == c.left ? 0xC9 : 0xCD) << c.title;
    EXPECT_EQ(ch(3, end + 1), end + 1 == c.right ? 0xBB : 0xCD) << c.title;
    EXPECT_EQ(cursor(), cursor_before);
    layer.close();
  }
  layer.open({3, 3, 6, 30}, BoxStyle::none, 0x1B, 0x1F);
  EXPECT_EQ(layer.title("T", TitlePosition::centred, 0x30), WindowResult::no_border);
}

TEST_F(LayerTest, PrintCenteredKeepsTheCursorAndRefusesWhatDoesNotFit) {
  layer.open({16, 51, 18, 73}, BoxStyle::double_line, 0x1B, 0x1B);  // 21 interior columns
  layer.go_to(0, 3);
  EXPECT_EQ(layer.print_centered(0, 0x1E, "Processing NodeDiff"), WindowResult::ok);
  // The interior is columns 52 to 72. 21 / 2 - 19 / 2 = 1, so the text starts at column 53 and
  // ends at 71.
  EXPECT_EQ(text(17, 53, 71), "Processing NodeDiff");
  EXPECT_EQ(attr(17, 53), 0x1E);
  EXPECT_EQ(cursor(), std::make_pair(17, 55));
  // The hardware cursor alone would not prove it, as print_centered could have changed w.column
  // without moving it. The x lands at interior column 3, over the centred text.
  layer.write('x');  // the window's own cursor did not move either
  EXPECT_EQ(ch(17, 55), 'x');

  ScreenImage before = layer.image();
  // 22 characters for 21 columns. The window has a single interior row, so row 1 is already
  // outside.
  EXPECT_EQ(layer.print_centered(0, 0x1E, "twenty-two characters!"), WindowResult::does_not_fit);
  EXPECT_EQ(layer.print_centered(1, 0x1E, "x"), WindowResult::bad_position);
  EXPECT_EQ(layer.print_centered(-1, 0x1E, "x"), WindowResult::bad_position);
  EXPECT_EQ(layer.image().cells, before.cells);
  // A text as wide as the interior still fits and starts at its first column: 10 - 10 = 0.
  EXPECT_EQ(layer.print_centered(0, 0x1E, "twenty-one characters"), WindowResult::ok);
  EXPECT_EQ(text(17, 52, 72), "twenty-one characters");
}

TEST_F(LayerTest, BorderTextStandsFromTheOffsetAndMustFit) {
  layer.open({10, 4, 12, 75}, BoxStyle::double_line, 0x13, 0x4E);
  EXPECT_EQ(layer.border_text("Press Any Key", BorderRow::bottom, 30, 0x4A), WindowResult::ok);
  EXPECT_EQ(text(12, 34, 46), "Press Any Key");
  EXPECT_EQ(attr(12, 34), 0x4A);
  // The offset is 54, so the 18 characters end at column 4 + 54 + 17 = 75. Unlike a title, a
  // border text may cover the corners.
  EXPECT_EQ(layer.border_text("ends on the corner", BorderRow::top, 75 - 4 - 18 + 1, 0x4A),
            WindowResult::ok);
  EXPECT_EQ(ch(10, 75), 'r');
  ScreenImage before = layer.image();
  // The offset is 62 and the last character would stand 62 + 11 - 1 = 72 columns from the left
  // edge, one more than the frame's 71.
  EXPECT_EQ(layer.border_text("one too far", BorderRow::top, 75 - 4 - 11 + 2, 0x4A),
            WindowResult::does_not_fit);
  // Offsets at the end of the int range (found by fuzzing: the sum with the
  // window's column overflowed).
  EXPECT_EQ(layer.border_text("x", BorderRow::top, INT_MAX - 1, 0x4A), WindowResult::does_not_fit);
  // An empty text draws nothing but is still refused, since its offset lies beyond the right
  // column.
  EXPECT_EQ(layer.border_text("", BorderRow::bottom, INT_MAX, 0x4A), WindowResult::does_not_fit);
  EXPECT_EQ(layer.image().cells, before.cells);
  layer.open({0, 0, 5, 5}, BoxStyle::none, 0x07, 0x07);
  EXPECT_EQ(layer.border_text("x", BorderRow::top, 0, 0x07), WindowResult::no_border);
}

// One walk through the operations, so each expectation depends on the steps before it. The main
// window keeps interior (5, 13) throughout, which is why (6, 14) comes back after both close and
// activate.
TEST_F(LayerTest, HardwareCursorFollowsOnlyWhereItShould) {
  int main = layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F).handle;
  EXPECT_EQ(cursor(), std::make_pair(1, 1));  // open
  layer.go_to(5, 10);
  EXPECT_EQ(cursor(), std::make_pair(6, 11));  // goto
  layer.write("abc");
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // text
  int box = layer.open({10, 10, 14, 40}, BoxStyle::single_line, 0x4F, 0x4E).handle;
  EXPECT_EQ(cursor(), std::make_pair(11, 11));
  layer.title("title", TitlePosition::centred, 0x4F);
  layer.border_text("border", BorderRow::bottom, 2, 0x4F);
  layer.print_centered(1, 0x4E, "centred");
  EXPECT_EQ(cursor(), std::make_pair(11, 11));  // none of these move it
  layer.close();
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // close: the window beneath
  // The box is opened again because the first one was closed; it gets a new handle, as numbers are
  // not used twice.
  box = layer.open({10, 10, 14, 40}, BoxStyle::single_line, 0x4F, 0x4E).handle;
  layer.activate(main);
  EXPECT_EQ(cursor(), std::make_pair(6, 14));  // activate
  layer.activate(box);
  // The box's interior starts at (11, 11), so (2, 5) is screen (13, 16). unlink then leaves the
  // hardware cursor there although the main window becomes active.
  layer.go_to(2, 5);
  layer.unlink(box);
  EXPECT_EQ(cursor(), std::make_pair(13, 16));  // unlink: stays
  layer.set_cursor(20, 70);
  EXPECT_EQ(cursor(), std::make_pair(20, 70));
  layer.clear_screen(0x0F);
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(LayerTest, HiddenCursorComesBackOnlyWhenHidden) {
  EXPECT_TRUE(layer.image().cursor_visible);
  // Showing a cursor that is already visible must change nothing.
  layer.show_cursor();
  EXPECT_TRUE(layer.image().cursor_visible);
  layer.hide_cursor();
  EXPECT_FALSE(layer.image().cursor_visible);
  // Opening a window and writing both move the hidden cursor; position and visibility are
  // separate.
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);
  layer.write("text does not show it");
  EXPECT_FALSE(layer.image().cursor_visible);
  layer.show_cursor();
  EXPECT_TRUE(layer.image().cursor_visible);
}

TEST_F(LayerTest, OutputWrapsAndScrollsInsideTheInterior) {
  // Interior: rows 3-5, columns 11-15 (3 rows of 5).
  layer.open({2, 10, 6, 16}, BoxStyle::single_line, 0x1B, 0x1F);
  layer.set_attr(0x1E);
  layer.write("ABCDE");
  EXPECT_EQ(cursor(), std::make_pair(4, 11));  // past the last column: next row
  // With the first five letters this makes 15, exactly the interior's cells. The O in the last
  // cell scrolls at once, so ABCDE is gone before anything else is written.
  layer.write("FGHIJKLMNO");
  // The last cell was written: the interior scrolled, the cursor on the new row.
  EXPECT_EQ(text(3, 11, 15), "FGHIJ");
  EXPECT_EQ(text(4, 11, 15), "KLMNO");
  EXPECT_EQ(text(5, 11, 15), "     ");
  // The text attribute is 0x1E at this point, so the check tells which of the two the scroll used.
  // PQ below then appears in 0x1E again.
  EXPECT_EQ(attr(5, 11), 0x1F);  // the new row in the interior attribute
  EXPECT_EQ(cursor(), std::make_pair(5, 11));
  layer.write("PQ");
  EXPECT_EQ(text(5, 11, 15), "PQ   ");
  EXPECT_EQ(attr(5, 12), 0x1E);
  // The border is untouched.
  EXPECT_EQ(ch(2, 10), 0xDA);
  EXPECT_EQ(ch(6, 16), 0xD9);
  EXPECT_EQ(ch(3, 16), 0xB3);
}

TEST_F(LayerTest, LineFeedCarriageReturnAndBell) {
  layer.open({2, 10, 6, 16}, BoxStyle::single_line, 0x1B, 0x1F);
  // The line feed also returns to column 0, so cd starts under ab. The carriage return stays in
  // the row, and X replaces the c.
  layer.write("ab\ncd\rX");
  EXPECT_EQ(text(3, 11, 15), "ab   ");
  EXPECT_EQ(text(4, 11, 15), "Xd   ");
  EXPECT_EQ(cursor(), std::make_pair(4, 12));
  layer.write("\a");
  EXPECT_EQ(out.text, "\a");
  EXPECT_EQ(cursor(), std::make_pair(4, 12));  // the bell prints nothing
  EXPECT_EQ(ch(4, 12), 'd');
  // The cursor is in the middle row. The first line feed reaches the last row and the other two
  // scroll, which moves both written rows out at the top.
  layer.write("\n\n\n");  // line feeds past the last row scroll too
  EXPECT_EQ(text(3, 11, 15), "     ");
  EXPECT_EQ(cursor(), std::make_pair(5, 11));
}

TEST_F(LayerTest, EscapeASwitchesTheTextAttribute) {
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);
  // The literal is split because a hex escape takes every hex digit that follows it: without the
  // break, the a and b of the text would become part of \x4E.
  layer.write(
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
  layer.write('\033');
  layer.write('A');
  layer.write('\x9E');
  layer.write('d');
  EXPECT_EQ(ch(1, 4), 'd');
  EXPECT_EQ(attr(1, 4), 0x9E);
  // This StyledText contains no switch of its own, so the letter shows in the attribute left by
  // the single characters.
  layer.write(StyledText().text("e"));
  EXPECT_EQ(attr(1, 5), 0x9E);
  // ESC without 'A' is shown as its glyph and the next byte as usual.
  layer.write("\033x");
  EXPECT_EQ(ch(1, 6), 0x1B);
  EXPECT_EQ(ch(1, 7), 'x');
}

TEST_F(LayerTest, StyledTextShowsAtMost255BytesOfItsInlineForm) {
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);  // 78 columns a row
  layer.write(StyledText().in(0x1C).digits(42, 5).text("|").text(std::string(300, 'x')));
  EXPECT_EQ(text(1, 1, 7), "00042|x");
  // The number and the bar take 6 of the 252 visible places, leaving 246 of the 300 x's. In rows
  // of 78 that is 3 full rows and 18 more characters, so the cursor ends at screen (4, 19), with
  // the last x in column 18.
  EXPECT_TRUE(attrs(1, 1, 78, 0x1C));
  // 255 bytes in all, the first three the attribute switch: 252 shown.
  EXPECT_EQ(cursor(), std::make_pair(1 + 252 / 78, 1 + 252 % 78));
  EXPECT_EQ(attr(1 + 251 / 78, 1 + 251 % 78), 0x1C);
  EXPECT_EQ(ch(1 + 252 / 78, 1 + 252 % 78), ' ');
}

TEST_F(LayerTest, ClearScreenKeepsTheStack) {
  int main = layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F).handle;
  layer.open({5, 5, 10, 20}, BoxStyle::single_line, 0x4F, 0x4E);
  // Both windows remain open while the screen no longer shows them, so the box's saved cells are
  // all that is left of the earlier picture.
  layer.clear_screen(0x0F);
  for (const Cell& cell : layer.image().cells) EXPECT_EQ(cell, (Cell{' ', 0x0F}));
  EXPECT_EQ(layer.window_count(), 2);
  // Closing the box still puts back what it covered when it opened.
  layer.close();
  // This cell was main window interior when the box opened, a blank in 0x1F. The main window's
  // other cells stay cleared, since closing the box restores no more than its own frame.
  EXPECT_EQ(layer.image().at(5, 5), (Cell{' ', 0x1F}));
  EXPECT_EQ(layer.image().at(11, 21), (Cell{' ', 0x0F}));  // outside the box: still cleared
  EXPECT_EQ(layer.image().at(0, 0), (Cell{' ', 0x0F}));
  EXPECT_EQ(layer.active_handle(), main);
}

TEST_F(LayerTest, TimedWaitDiscardsKeysTypedBefore) {
  layer.video_init();
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);
  // Key times count from the start of each case, because the fake clock runs on from one case to
  // the next. The key at 10001 ms comes one millisecond after the wait has ended and must still be
  // in the keyboard.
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
    // A new keyboard and layer per case keep a key left over from one case out of the next; clock
    // and display are shared.
    ScriptedKeyboard fresh(clock);
    TextWindowLayer waiting(display, fresh, clock, out);
    // Without this the flush inside wait_key_timed would show nothing and the count of shows would
    // not rise.
    waiting.video_init();
    for (auto [key, after] : c.keys) fresh.type(key, after);
    std::uint64_t start = clock.now_ms;
    int shows_before = display.shows;
    // For 182 ticks the wait is 10000 ms to the millisecond. The case of 0 ticks still shows the
    // picture but does not advance the clock.
    EXPECT_EQ(waiting.wait_key_timed(c.ticks), c.result);
    EXPECT_EQ(clock.now_ms - start, c.waited_ms) << c.ticks;
    EXPECT_GT(display.shows, shows_before);  // the picture is shown before waiting
    EXPECT_EQ(fresh.keys_left(), c.keys_left);
  }
}

// The first key is there at once and costs no time, the second comes 500 ms later and read_key
// waits for it. A read that drained the keyboard first would lose the q.
TEST_F(LayerTest, PlainKeyReadDiscardsNothing) {
  keys.type('q');
  keys.type('r', 500);
  std::uint64_t start = clock.now_ms;
  EXPECT_EQ(layer.read_key(), 'q');
  EXPECT_EQ(clock.now_ms, start);
  EXPECT_EQ(layer.read_key(), 'r');
  EXPECT_EQ(clock.now_ms, start + 500);
}

TEST(MonoAttribute, MapsToBlackGreyAndWhiteKeepingBlink) {
  // The pairs include both sides of the limits: foreground 8 becomes grey and 0x1A white,
  // background 1 keeps a foreground and 3 turns into reverse video. 0xC7 has blink and background
  // 4, which gives 0x80 | 0x70 = 0xF0.
  struct Case {
    std::uint8_t in, out;
  } cases[] = {
      {0x0F, 0x0F}, {0x07, 0x07}, {0x00, 0x00}, {0x08, 0x07}, {0x01, 0x07}, {0x13, 0x07},
      {0x1A, 0x0F}, {0x1B, 0x0F}, {0x1F, 0x0F}, {0x1C, 0x0F}, {0x30, 0x70}, {0x4F, 0x70},
      {0x4E, 0x70}, {0x4A, 0x70}, {0x5E, 0x70}, {0x9E, 0x8F}, {0xC7, 0xF0}, {0x70, 0x70},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mono_attribute(c.in), c.out) << std::hex << int(c.in);
    // Mapping a result again must not change it, since set_mono converts cells without knowing
    // whether they were converted before.
    EXPECT_EQ(mono_attribute(mono_attribute(c.in)), c.out);
  }
}

TEST_F(LayerTest, MonochromeShowsOnlyBlackGreyAndWhite) {
  // Set before anything is drawn, so this checks the mapping in put and not the conversion of
  // existing cells.
  layer.set_mono();
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);
  layer.title(" title ", TitlePosition::centred, 0x30);
  layer.write(
      "\033A\x9E"
      "blink\033A\x4E"
      "red");
  for (const Cell& cell : layer.image().cells) {
    // Blink is masked out because it may accompany any of the four permitted values.
    std::uint8_t a = cell.attr & 0x7F;
    EXPECT_TRUE(a == 0x00 || a == 0x07 || a == 0x0F || a == 0x70) << std::hex << int(cell.attr);
  }
  EXPECT_EQ(attr(1, 1), 0x8F);
  // The word blink fills columns 1 to 5, so column 6 holds the r, written in 0x4E and shown in
  // reverse video.
  EXPECT_EQ(attr(1, 6), 0x70);
  // The title has 7 characters in 78 columns: 1 + 39 - 3 = 37 is its first cell, and 0x30 becomes
  // 0x70.
  EXPECT_EQ(attr(0, 37), 0x70);
}

TEST_F(LayerTest, VideoInitAndDoneTakeTheDisplayOverAndBack) {
  // The display is not open yet, so this flush must be ignored and not passed on to a display that
  // has had no begin.
  layer.flush();
  EXPECT_EQ(display.shows, 0);  // nothing is shown before the screen is set up
  layer.video_init();
  layer.open({0, 0, 24, 79}, BoxStyle::double_line, 0x1B, 0x1F);
  layer.flush();
  EXPECT_EQ(display.begins, 1);
  // What the display received is compared with the layer's own picture, so the flush must hand
  // over the state after open.
  EXPECT_EQ(display.last.cells, layer.image().cells);
  layer.video_done();
  EXPECT_EQ(display.ends, 1);
}

}  // namespace

}  // namespace zelt
