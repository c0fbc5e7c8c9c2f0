#include "tui/text_window.h"

#include <algorithm>
#include <new>

namespace zelt {

namespace {

// The row is the BoxStyle's number and open picks the characters by column number, so neither
// order can change alone. BoxStyle::none (5) has no row.
constexpr std::uint8_t kBoxes[5][8] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double horizontal, single vertical
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // single horizontal, double vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // solid block
};

constexpr unsigned char kEsc = 27;
constexpr unsigned char kBell = 7;

// Milliseconds in which the 18.2 Hz clock advances by `ticks` (rounded up):
// 182 ticks are exactly 10 seconds.
std::uint64_t ticks_to_ms(int ticks) {
  // Adding 181 before the division rounds up: one tick gives 10181 / 182 = 55 ms, 182 ticks give
  // 1820181 / 182 = 10000 ms. The widening comes first because an int product would overflow above
  // 214748 ticks. A negative count would turn into a huge one, so the caller passes positive
  // ticks.
  return (static_cast<std::uint64_t>(ticks) * 10000u + 181u) / 182u;
}

}  // namespace

std::uint8_t mono_attribute(std::uint8_t attr) {
  std::uint8_t blink = attr & 0x80;
  int background = (attr >> 4) & 0x07;
  int foreground = attr & 0x0F;
  // The background decides first, so the foreground is lost on anything but black or blue: 0x4E
  // gives 0x70. 0x9E has blink, background 1 and foreground 14, and gives 0x8F. Each result maps
  // to itself, so converting a cell twice does no harm.
  if (background > 1) return blink | 0x70;
  if (foreground == 0) return blink | 0x00;
  if (foreground <= 8) return blink | 0x07;
  return blink | 0x0F;
}

const std::uint8_t* box_characters(BoxStyle style) {
  const int index = static_cast<int>(style);
  // open takes the null as "draw no border", so none (5) shares this branch with values outside
  // the enum.
  if (index < 0 || index > 4) return nullptr;
  return kBoxes[index];
}

TextWindowLayer::TextWindowLayer(Display& display, Keyboard& keyboard, Clock& clock,
                                 CharOutput& out)
    : display_(display), keyboard_(keyboard), clock_(clock), out_(out) {}

void TextWindowLayer::video_init() {
  if (!display_open_) {
    display_.begin();
    display_open_ = true;
  }
}

void TextWindowLayer::video_done() {
  if (!display_open_) return;
  // The final picture has to go out before end, and the flag is cleared last; from then on flush
  // does nothing until video_init runs again.
  display_.show(image_);
  display_.end();
  display_open_ = false;
}

void TextWindowLayer::flush() {
  if (display_open_) display_.show(image_);
}

// The saved cells are converted along with the visible ones because close and activate copy them
// to the screen without passing through put. The windows' own attributes stay in colour; put maps
// them whenever they are used.
void TextWindowLayer::set_mono() {
  mono_ = true;
  for (Cell& cell : image_.cells) cell.attr = mono_attribute(cell.attr);
  for (Window& w : stack_) {
    for (Cell& cell : w.saved) cell.attr = mono_attribute(cell.attr);
  }
}

void TextWindowLayer::hide_cursor() { image_.cursor_visible = false; }

void TextWindowLayer::show_cursor() {
  // Only a cursor this layer hid comes back; a shown one stays as it is.
  if (!image_.cursor_visible) image_.cursor_visible = true;
}

// The windows' saved cells are left alone, so closing a window afterwards brings back what it
// covered before the clearing.
void TextWindowLayer::clear_screen(std::uint8_t attr) {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) put(r, c, ' ', attr);
  }
  image_.cursor_row = 0;
  image_.cursor_column = 0;
}

// Takes screen coordinates, not interior ones, and checks nothing: callers keep inside a frame
// that open has found to lie on the screen.
void TextWindowLayer::put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  image_.at(row, column) = Cell{ch, mono_ ? mono_attribute(attr) : attr};
}

void TextWindowLayer::follow_cursor(const Window& w) {
  image_.cursor_row = w.inner_top() + w.row;
  image_.cursor_column = w.inner_left() + w.column;
}

int TextWindowLayer::find(int handle) const {
  for (int i = static_cast<int>(stack_.size()) - 1; i >= 0; --i) {
    if (stack_[i].handle == handle) return i;
  }
  return -1;
}

// Everything that can refuse the window comes before the first drawn cell and before the handle is
// taken, so a refusal leaves picture, stack and numbering as they were.
OpenedWindow TextWindowLayer::open(WindowFrame frame, BoxStyle style, std::uint8_t border_attr,
                                   std::uint8_t interior_attr) {
  if (static_cast<int>(style) < 0 || static_cast<int>(style) > 5) {
    return {0, WindowResult::bad_box_style};
  }
  const auto [top, left, bottom, right] = frame;
  int min_size = style == BoxStyle::none ? 0 : 2;  // a border needs one interior cell
  // Both corners on the screen before their distance is taken, so that no
  // argument can make the subtraction overflow.
  if (top < 0 || left < 0 || bottom < 0 || right < 0 || bottom >= kScreenRows ||
      right >= kScreenColumns || bottom - top < min_size || right - left < min_size) {
    return {0, WindowResult::bad_position};
  }
  Window w;
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.style = style;
  w.border_attr = border_attr;
  w.interior_attr = interior_attr;
  w.text_attr = interior_attr;
  try {
    // Both reservations happen here so that the push_backs below need no allocation and cannot
    // fail with the frame half drawn. The sizes are already bounded by the screen, so the product
    // is small.
    w.saved.reserve(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1)));
    stack_.reserve(stack_.size() + 1);
  } catch (const std::bad_alloc&) {
    return {0, WindowResult::no_memory};
  }
  // Saving must precede the drawing, or the window would restore its own border. The row by row
  // order is the one saved_at computes its index from.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) w.saved.push_back(image_.at(r, c));
  }
  if (const std::uint8_t* box = box_characters(style)) {
    // The sides leave out the corners, which are put separately below. With left 3 and right 12
    // the horizontal character fills columns 4 to 11.
    for (int c = left + 1; c < right; ++c) {
      put(top, c, box[1], border_attr);
      put(bottom, c, box[6], border_attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
      put(r, left, box[3], border_attr);
      put(r, right, box[4], border_attr);
    }
    put(top, left, box[0], border_attr);
    put(top, right, box[2], border_attr);
    put(bottom, left, box[5], border_attr);
    put(bottom, right, box[7], border_attr);
  }
  for (int r = 0; r < w.inner_rows(); ++r) {
    for (int c = 0; c < w.inner_columns(); ++c) {
      put(w.inner_top() + r, w.inner_left() + c, ' ', interior_attr);
    }
  }
  w.handle = next_handle_++;
  stack_.push_back(std::move(w));
  follow_cursor(stack_.back());
  return {stack_.back().handle, WindowResult::ok};
}

// Copies the saved cells straight into the picture instead of using put, as they already carry the
// attributes to be shown. The reference w dies with pop_back, so the cells have to be back by
// then.
WindowResult TextWindowLayer::close() {
  if (stack_.empty()) return WindowResult::no_window;
  Window& w = stack_.back();
  for (int r = w.top; r <= w.bottom; ++r) {
    for (int c = w.left; c <= w.right; ++c) image_.at(r, c) = w.saved_at(r, c);
  }
  stack_.pop_back();
  if (!stack_.empty()) follow_cursor(stack_.back());
  return WindowResult::ok;
}

WindowResult TextWindowLayer::unlink(int handle) {
  if (stack_.empty()) return handle == 0 ? WindowResult::no_window : WindowResult::no_such_window;
  // Handles count from 1, which leaves 0 free to mean the active window.
  int index = handle == 0 ? static_cast<int>(stack_.size()) - 1 : find(handle);
  if (index < 0) return WindowResult::no_such_window;
  // The picture stays; windows above it keep what they saved, which includes
  // this picture, so closing them later shows it again.
  stack_.erase(stack_.begin() + index);
  return WindowResult::ok;
}

WindowResult TextWindowLayer::activate(int handle) {
  if (stack_.empty()) return WindowResult::no_window;
  int index = find(handle);
  if (index < 0) return WindowResult::no_such_window;
  if (index == static_cast<int>(stack_.size()) - 1) return WindowResult::ok;
  // Each cell of the window that a window above covers: the lowest such window
  // saved the window's own content there.  Rotate: the content comes to the
  // screen, what is on the screen now is what the lifted window covers, and
  // what the lifted window saved goes to the window that had its content.
  Window& w = stack_[index];
  // Example: main lies under box one, which lies under box two, and all three cover a cell. One
  // holds main's content, so that goes to the screen, one gets what main had saved, and main saves
  // two's cell from the screen. Two keeps one's picture. The search runs upward from index + 1 and
  // stops at the first hit, because higher windows saved something other than w's content.
  for (int r = w.top; r <= w.bottom; ++r) {
    for (int c = w.left; c <= w.right; ++c) {
      for (std::size_t j = index + 1; j < stack_.size(); ++j) {
        Window& above = stack_[j];
        if (!above.covers(r, c)) continue;
        Cell content = above.saved_at(r, c);
        above.saved_at(r, c) = w.saved_at(r, c);
        w.saved_at(r, c) = image_.at(r, c);
        image_.at(r, c) = content;
        break;
      }
    }
  }
  // The order changes after the exchange, since the loop finds the windows above by their old
  // places. Erasing and pushing also leave w referring to a different element or none, so the
  // cursor is taken from back().
  Window lifted = std::move(stack_[index]);
  stack_.erase(stack_.begin() + index);
  stack_.push_back(std::move(lifted));
  follow_cursor(stack_.back());
  return WindowResult::ok;
}

WindowResult TextWindowLayer::title(std::string_view text, TitlePosition position,
                                    std::uint8_t attr) {
  if (stack_.empty()) return WindowResult::no_window;
  const Window& w = stack_.back();
  if (!w.bordered()) return WindowResult::no_border;
  int width = w.inner_columns();
  int length = static_cast<int>(text.size());
  int start;
  switch (position) {
    case TitlePosition::left:
      start = w.left + 1;
      break;
    case TitlePosition::right:
      // The text ends just before the corner: with right 20 and length 5 it fills columns 15 to
      // 19. With less than two spare columns it starts at the left instead.
      start = length + 2 <= width ? w.right - length : w.left + 1;
      break;
    case TitlePosition::centred:
      // Width and length are halved separately, which matters when one is odd: from left 0, width
      // 78 and length 35 start at 1 + 39 - 17 = 23, where half the difference would give 22.
      start = width >= length + 2 ? w.left + 1 + width / 2 - length / 2 : w.left + 1;
      break;
    default:
      return WindowResult::bad_position;
  }
  int shown = std::min(length, width);
  for (int i = 0; i < shown; ++i) {
    put(w.top, start + i, static_cast<std::uint8_t>(text[i]), attr);
  }
  return WindowResult::ok;
}

WindowResult TextWindowLayer::border_text(std::string_view text, BorderRow border, int offset,
                                          std::uint8_t attr) {
  if (stack_.empty()) return WindowResult::no_window;
  const Window& w = stack_.back();
  if (!w.bordered()) return WindowResult::no_border;
  if ((border != BorderRow::top && border != BorderRow::bottom) || offset < 0) {
    return WindowResult::bad_position;
  }
  // Measured from the window's left column, in a type wide enough for any
  // offset and text length.
  if (static_cast<long long>(offset) + static_cast<long long>(text.size()) - 1 > w.right - w.left) {
    return WindowResult::does_not_fit;
  }
  int start = w.left + offset;
  int row = border == BorderRow::top ? w.top : w.bottom;
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(row, start + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
  return WindowResult::ok;
}

WindowResult TextWindowLayer::print_centered(int row, std::uint8_t attr, std::string_view text) {
  if (stack_.empty()) return WindowResult::no_window;
  const Window& w = stack_.back();
  if (row < 0 || row >= w.inner_rows()) return WindowResult::bad_position;
  int width = w.inner_columns();
  int length = static_cast<int>(text.size());
  if (length > width) return WindowResult::does_not_fit;
  // With 21 columns and 19 characters this is 10 - 9 = 1. The fit was checked above, so the start
  // cannot be negative.
  int start = width / 2 - length / 2;
  for (int i = 0; i < length; ++i) {
    put(w.inner_top() + row, w.inner_left() + start + i, static_cast<std::uint8_t>(text[i]), attr);
  }
  return WindowResult::ok;
}

WindowResult TextWindowLayer::go_to(int row, int column) {
  if (stack_.empty()) return WindowResult::no_window;
  Window& w = stack_.back();
  if (row < 0 || row >= w.inner_rows() || column < 0 || column >= w.inner_columns()) {
    return WindowResult::bad_position;
  }
  w.row = row;
  w.column = column;
  follow_cursor(w);
  return WindowResult::ok;
}

WindowResult TextWindowLayer::set_attr(std::uint8_t attr) {
  if (stack_.empty()) return WindowResult::no_window;
  stack_.back().text_attr = attr;
  return WindowResult::ok;
}

WindowResult TextWindowLayer::clear_to_end_of_row() {
  if (stack_.empty()) return WindowResult::no_window;
  const Window& w = stack_.back();
  for (int column = w.column; column < w.inner_columns(); ++column) {
    put(w.inner_top() + w.row, w.inner_left() + column, ' ', w.text_attr);
  }
  return WindowResult::ok;
}

// Rows are copied from the top down, each from the one below it; the other direction would spread
// the last row over all of them. The cells are copied as they are, and the freed row takes the
// interior attribute, not the current text attribute.
void TextWindowLayer::scroll_up(Window& w) {
  int top = w.inner_top();
  int left = w.inner_left();
  for (int r = 0; r + 1 < w.inner_rows(); ++r) {
    for (int c = 0; c < w.inner_columns(); ++c) {
      image_.at(top + r, left + c) = image_.at(top + r + 1, left + c);
    }
  }
  for (int c = 0; c < w.inner_columns(); ++c) {
    put(top + w.inner_rows() - 1, left + c, ' ', w.interior_attr);
  }
}

void TextWindowLayer::new_line(Window& w) {
  w.column = 0;
  if (w.row + 1 < w.inner_rows()) {
    ++w.row;
  } else {
    scroll_up(w);
  }
}

// Wraps as soon as the last column is filled instead of waiting for the next glyph. The cursor
// thus stays on an interior cell between calls, and filling the bottom right cell scrolls at once.
void TextWindowLayer::put_glyph(Window& w, unsigned char c) {
  put(w.inner_top() + w.row, w.inner_left() + w.column, c, w.text_attr);
  if (++w.column >= w.inner_columns()) new_line(w);
}

// escape_state_ belongs to the layer, which lets a switch continue in a later write. In state 2
// the byte is taken as the attribute whatever its value, so even 10 or 27 is not acted on as a
// control there. For ESC ESC 'A' x the first ESC is drawn as a glyph, and the second goes on to
// the switch below and begins a new sequence.
void TextWindowLayer::output(Window& w, unsigned char c) {
  if (escape_state_ == 2) {
    w.text_attr = c;
    escape_state_ = 0;
    return;
  }
  if (escape_state_ == 1) {
    escape_state_ = 0;
    if (c == 'A') {
      escape_state_ = 2;
      return;
    }
    // A lone ESC is shown as its glyph; the byte after it is output as usual.
    put_glyph(w, kEsc);
  }
  switch (c) {
    case kEsc:
      escape_state_ = 1;
      return;
    case '\n':
      new_line(w);
      return;
    case '\r':
      w.column = 0;
      return;
    case kBell:
      standard_output_char(static_cast<char>(kBell));
      return;
    default:
      put_glyph(w, c);
      return;
  }
}

WindowResult TextWindowLayer::write(char c) {
  if (stack_.empty()) return WindowResult::no_window;
  Window& w = stack_.back();
  output(w, static_cast<unsigned char>(c));
  follow_cursor(w);
  return WindowResult::ok;
}

// The hardware cursor is moved once after the whole text, while w.row and w.column change with
// each byte.
WindowResult TextWindowLayer::write(std::string_view text) {
  if (stack_.empty()) return WindowResult::no_window;
  Window& w = stack_.back();
  for (char c : text) output(w, static_cast<unsigned char>(c));
  follow_cursor(w);
  return WindowResult::ok;
}

WindowResult TextWindowLayer::write(const StyledText& text) { return write(text.bytes()); }

CellPosition TextWindowLayer::cursor() const { return {image_.cursor_row, image_.cursor_column}; }

void TextWindowLayer::set_cursor(int row, int column) {
  image_.cursor_row = std::clamp(row, 0, kScreenRows - 1);
  image_.cursor_column = std::clamp(column, 0, kScreenColumns - 1);
}

// The picture is shown first and the typed keys are drained before the clock is read, so neither
// step uses up waiting time. With ticks of 0 or less the length is 0 and it returns -1 without
// waiting.
int TextWindowLayer::wait_key_timed(int ticks) {
  flush();
  while (keyboard_.poll_key() >= 0) {
  }
  std::uint64_t start = clock_.monotonic_ms();
  std::uint64_t length = ticks > 0 ? ticks_to_ms(ticks) : 0;
  // A negative key does not end the wait by itself: the elapsed time is measured anew and just the
  // remainder is waited for. The check above keeps length - elapsed greater than zero.
  for (;;) {
    std::uint64_t elapsed = clock_.monotonic_ms() - start;
    if (elapsed >= length) return -1;
    int key = keyboard_.wait_key(static_cast<std::uint32_t>(length - elapsed));
    if (key >= 0) return key;
  }
}

int TextWindowLayer::read_key() {
  flush();
  return keyboard_.read_key();
}

void TextWindowLayer::standard_output_char(char c) { out_.put_char(static_cast<unsigned char>(c)); }

int TextWindowLayer::standard_output_text(const std::string& text) { return out_.put_text(text); }

}  // namespace zelt
