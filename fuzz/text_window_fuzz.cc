// Fuzzes the text-window layer with arbitrary sequences of its operations and
// arbitrary arguments, against a model of the window stack kept here.
//
// After every operation: the stack (count and active handle) is the model's,
// the cursor is on the screen, and the cells that changed lie where the
// operation may draw -- an opened or closed window's frame, the active
// window's frame for titles and border texts, its interior for text -- so
// nothing lands outside its window or off the screen.  Closing a window gives
// back the screen exactly as it was before the window was opened, as long as
// no other window was lifted, unlinked or cleared over meanwhile, and closing
// the last window gives back the screen as it was before the first.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "tui/keyboard.h"
#include "tui/screen_image.h"
#include "tui/text_window.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// An invariant that must hold; a breach is reported with its line and ends
// the run as a finding.
#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

class ScriptedKeys : public Keyboard {
 public:
  ScriptedKeys(FuzzedDataProvider& input, FakeClock& clock) : input_(input), clock_(clock) {}
  int poll_key() override {
    return input_.ConsumeBool() ? input_.ConsumeIntegral<std::uint8_t>() : -1;
  }
  int wait_key(std::uint32_t ms) override {
    int key = poll_key();
    if (key < 0) clock_.sleep_ms(ms);
    return key;
  }
  int read_key() override { return poll_key(); }

 private:
  FuzzedDataProvider& input_;
  FakeClock& clock_;
};

struct Frame {
  int handle, top, left, bottom, right;
  bool bordered;
  ScreenImage before;  // the screen when the window was opened
  bool clean = true;   // `before` is what closing it must give back
};

// Where an operation may change cells.
struct Area {
  int top, left, bottom, right;
};
constexpr Area kNowhere{0, 0, -1, -1};
constexpr Area kEverywhere{0, 0, kScreenRows - 1, kScreenColumns - 1};

Area frame_of(const Frame& f) { return {f.top, f.left, f.bottom, f.right}; }
Area interior_of(const Frame& f) {
  return f.bordered ? Area{f.top + 1, f.left + 1, f.bottom - 1, f.right - 1} : frame_of(f);
}

int argument(FuzzedDataProvider& input) {
  // Mostly near the screen, sometimes at the ends of the range or anything
  // at all.
  switch (input.ConsumeIntegralInRange(0, 9)) {
    case 0:
      return input.ConsumeIntegral<int>();
    case 1:
      return input.PickValueInArray({INT_MIN, INT_MIN + 1, -1, INT_MAX - 1, INT_MAX});
    default:
      return input.ConsumeIntegralInRange(-3, 84);
  }
}

bool same_cells(const ScreenImage& a, const ScreenImage& b) { return a.cells == b.cells; }

void apply_mono(ScreenImage& image) {
  for (Cell& cell : image.cells) cell.attr = mono_attribute(cell.attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  FakeClock clock;
  ScriptedKeys keys(input, clock);
  NullDisplay display;
  StringOutput out;
  TextWindowLayer layer(display, keys, clock, out);
  layer.video_init();

  std::vector<Frame> stack;  // bottom first
  ScreenImage background;    // the screen before the first window
  bool background_clean = true;

  for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step) {
    const ScreenImage before = layer.image();
    Area allowed = kNowhere;
    const Frame* active = stack.empty() ? nullptr : &stack.back();
    const auto op = input.ConsumeIntegralInRange(0, 17);
    std::string text = input.ConsumeRandomLengthString(120);
    switch (op) {
      case 0: {
        int top = argument(input), left = argument(input);
        int bottom = argument(input), right = argument(input);
        int box = input.ConsumeIntegralInRange(-1, 6);
        auto border = input.ConsumeIntegral<std::uint8_t>();
        auto interior = input.ConsumeIntegral<std::uint8_t>();
        if (stack.empty()) {
          background = before;
          background_clean = true;
        }
        const OpenedWindow opened =
            layer.open({top, left, bottom, right}, static_cast<BoxStyle>(box), border, interior);
        require((opened.handle != 0) == (opened.result == WindowResult::ok));
        const int handle = opened.handle;
        if (handle != 0) {
          require(top >= 0 && left >= 0 && bottom < kScreenRows && right < kScreenColumns);
          require(top <= bottom && left <= right && box >= 0 && box <= 5);
          for (const Frame& f : stack) require(f.handle != handle);
          stack.push_back(Frame{handle, top, left, bottom, right, box != 5, before});
          allowed = frame_of(stack.back());
        }
        break;
      }
      case 1:
        layer.close();
        if (!stack.empty()) {
          allowed = frame_of(stack.back());
          bool clean = stack.back().clean;
          ScreenImage expected = stack.back().before;
          stack.pop_back();
          if (clean) require(same_cells(layer.image(), expected));
          if (stack.empty() && background_clean) require(same_cells(layer.image(), background));
        }
        break;
      case 2: {
        int pick = input.ConsumeIntegralInRange(-1, 8);
        int handle = pick < 0 || stack.empty() ? pick + 1 : stack[pick % stack.size()].handle;
        if (layer.unlink(handle) == WindowResult::ok) {
          std::size_t i = stack.size() - 1;
          if (handle != 0) {
            for (i = 0; i < stack.size() && stack[i].handle != handle; ++i) {
            }
          }
          require(i < stack.size());
          stack.erase(stack.begin() + static_cast<long>(i));
          background_clean = false;
          for (Frame& f : stack) f.clean = false;
        }
        break;
      }
      case 3: {
        int pick = input.ConsumeIntegralInRange(0, 8);
        int handle = stack.empty() ? pick : stack[pick % stack.size()].handle;
        if (input.ConsumeIntegralInRange(0, 7) == 0) handle = argument(input);
        if (layer.activate(handle) == WindowResult::ok) {
          std::size_t i = 0;
          while (i < stack.size() && stack[i].handle != handle) ++i;
          require(i < stack.size());
          allowed = frame_of(stack[i]);
          if (i + 1 != stack.size()) {
            Frame lifted = stack[i];
            stack.erase(stack.begin() + static_cast<long>(i));
            stack.push_back(lifted);
            for (Frame& f : stack) f.clean = false;
          }
        }
        break;
      }
      case 4:
        layer.title(text, static_cast<TitlePosition>(input.ConsumeIntegralInRange(-1, 3)),
                    input.ConsumeIntegral<std::uint8_t>());
        if (active) allowed = frame_of(*active);
        break;
      case 5:
        layer.border_text(text, static_cast<BorderRow>(input.ConsumeIntegralInRange(-1, 2)),
                          argument(input), input.ConsumeIntegral<std::uint8_t>());
        if (active) allowed = frame_of(*active);
        break;
      case 6:
        layer.print_centered(argument(input), input.ConsumeIntegral<std::uint8_t>(), text);
        if (active) allowed = interior_of(*active);
        break;
      case 7:
        layer.go_to(argument(input), argument(input));
        break;
      case 8:
        layer.set_attr(input.ConsumeIntegral<std::uint8_t>());
        break;
      case 9:
        layer.write(text.empty() ? '\x1b' : text[0]);
        if (active) allowed = interior_of(*active);
        break;
      case 10:
        layer.write(text);
        if (active) allowed = interior_of(*active);
        break;
      case 11:
        layer.write(StyledText()
                        .text(text)
                        .in(input.ConsumeIntegral<std::uint8_t>())
                        .digits(input.ConsumeIntegral<unsigned>(), argument(input))
                        .line_feed());
        if (active) allowed = interior_of(*active);
        break;
      case 12:
        if (input.ConsumeBool()) {
          layer.hide_cursor();
        } else {
          layer.show_cursor();
        }
        break;
      case 13:
        layer.set_cursor(argument(input), argument(input));
        break;
      case 14:
        layer.clear_screen(input.ConsumeIntegral<std::uint8_t>());
        allowed = kEverywhere;
        if (!stack.empty()) background_clean = false;
        for (Frame& f : stack) f.clean = false;
        break;
      case 15:
        layer.set_mono();
        allowed = kEverywhere;
        apply_mono(background);
        for (Frame& f : stack) apply_mono(f.before);
        break;
      case 16:
        layer.wait_key_timed(input.ConsumeIntegralInRange(-2, 40));
        break;
      case 17:
        layer.read_key();
        break;
    }

    // The stack is the model's.
    require(layer.window_count() == static_cast<int>(stack.size()));
    require(layer.active_handle() == (stack.empty() ? 0 : stack.back().handle));
    // The cursor is on the screen.
    const ScreenImage& now = layer.image();
    require(now.cursor_row >= 0 && now.cursor_row < kScreenRows);
    require(now.cursor_column >= 0 && now.cursor_column < kScreenColumns);
    // Nothing changed outside where the operation may draw.
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        bool inside =
            r >= allowed.top && r <= allowed.bottom && c >= allowed.left && c <= allowed.right;
        if (!inside) require(now.at(r, c) == before.at(r, c));
        // Monochrome changes attributes only, never characters.
        if (op == 15) require(now.at(r, c).ch == before.at(r, c).ch);
      }
    }
  }
  layer.video_done();
  return 0;
}
