// The text-window layer at the ends of the int range: arguments far outside
// the screen are refused like any other bad position and draw nothing.
// (Both cases were found by fuzz/text_window_fuzz.cc: the differences and
// sums of such arguments overflowed.)
#include <gtest/gtest.h>

#include <climits>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/scripted_keyboard.h"
#include "tui/text_window.h"

namespace {

TEST(TextWindowLimits, FramesWithCornersFarOffTheScreenAreRefused) {
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  NullDisplay display;
  StringOutput out;
  TextWindowLayer layer{display, keys, clock, out};
  const ScreenImage before = layer.image();
  struct Frame {
    int top, left, bottom, right;
  };
  for (Frame f : {Frame{0, 0, INT_MIN, 10}, Frame{0, 0, 10, INT_MIN}, Frame{49, 0, INT_MIN, 79},
                  Frame{INT_MIN, 0, 10, 10}, Frame{0, 0, INT_MAX, 10}, Frame{INT_MAX, 0, 10, 10},
                  Frame{0, 5, 10, -INT_MAX}}) {
    EXPECT_EQ(layer.tw_open(f.top, f.left, f.bottom, f.right, 0, 0x07, 0x07), 0);
    EXPECT_EQ(layer.tw_error(), TW_BAD_POSITION);
  }
  EXPECT_EQ(layer.window_count(), 0);
  EXPECT_TRUE(layer.image().cells == before.cells);
}

TEST(TextWindowLimits, BorderTextWithAHugeOffsetDoesNotFit) {
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  NullDisplay display;
  StringOutput out;
  TextWindowLayer layer{display, keys, clock, out};
  ASSERT_GT(layer.tw_open(2, 11, 8, 40, 0, 0x07, 0x07), 0);
  const ScreenImage before = layer.image();
  EXPECT_EQ(layer.tw_border_text("x", TW_BORDER_TOP, INT_MAX - 1, 0x70), TW_DOES_NOT_FIT);
  EXPECT_EQ(layer.tw_border_text("", TW_BORDER_BOTTOM, INT_MAX, 0x70), TW_DOES_NOT_FIT);
  EXPECT_TRUE(layer.image().cells == before.cells);
  // The last column that still fits is unchanged by the wider check.
  EXPECT_EQ(layer.tw_border_text("ab", TW_BORDER_TOP, 28, 0x70), TW_OK);
  EXPECT_EQ(layer.image().at(2, 40).ch, 'b');
  EXPECT_EQ(layer.tw_border_text("ab", TW_BORDER_TOP, 29, 0x70), TW_DOES_NOT_FIT);
}

}  // namespace
