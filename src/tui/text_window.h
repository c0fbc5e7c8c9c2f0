// The text-window layer: a stack of bordered windows on the 80x25 cell screen,
// with titles, border texts, centred and formatted output with an in-line
// attribute switch, the hardware cursor, screen clearing and key waits.
//
// The layer draws into its own ScreenImage; tw_flush hands the picture to a
// Display (the terminal, or nothing when headless).  Key waits flush first.
//
// Result codes (also kept in tw_error by every operation that acts on
// windows, tw_open to tw_printf):
//   0 done, 2 no memory, 3 no window with that handle, 4 no window open,
//   5 position outside the interior or frame too small, 8 text does not fit,
//   9 box type outside 0-5, 10 the window has no border.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "tui/keyboard.h"
#include "tui/screen_image.h"

enum TwCode : int {
  TW_OK = 0,
  TW_NO_MEMORY = 2,
  TW_NO_SUCH_WINDOW = 3,
  TW_NO_WINDOW = 4,
  TW_BAD_POSITION = 5,
  TW_DOES_NOT_FIT = 8,
  TW_BAD_BOX_TYPE = 9,
  TW_NO_BORDER = 10,
};

// Title positions for tw_title.
enum TwTitlePosition : int { TW_TITLE_LEFT = 0, TW_TITLE_RIGHT = 1, TW_TITLE_CENTER = 2 };

// Border rows for tw_border_text.
enum TwBorder : int { TW_BORDER_TOP = 0, TW_BORDER_BOTTOM = 1 };

// Where tw_stdout_char sends its character (the process's standard output),
// or where the lines of a run without a terminal go (standard error).
class CharOutput {
 public:
  virtual ~CharOutput() = default;
  virtual void put_char(unsigned char c) = 0;
  // Sends every character of `text`, in order.  0 when all of them went out,
  // else the system's error number of the failure (ENOSPC, EBADF ...).
  virtual int put_text(const std::string& text) {
    for (char c : text) put_char(static_cast<unsigned char>(c));
    return 0;
  }
};

// Writes to file descriptor 1, unbuffered.
class StdoutCharOutput : public CharOutput {
 public:
  void put_char(unsigned char c) override;
  int put_text(const std::string& text) override;  // in one write where it can
};

// Writes to file descriptor 2, unbuffered.
class StderrCharOutput : public CharOutput {
 public:
  void put_char(unsigned char c) override;
  int put_text(const std::string& text) override;  // in one write where it can
};

// Maps an attribute to black, light grey and white only, keeping blink:
// on a black or blue background, a black foreground stays black, colours 1-8
// become light grey and the bright colours 9-15 white (on black); any other
// background becomes black on light grey (reverse video).
std::uint8_t mono_attribute(std::uint8_t attr);

// The eight border characters (top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right) of box types 0-4; type 5 has none.
//   0 single line, 1 double line, 2 double horizontal with single vertical,
//   3 single horizontal with double vertical, 4 solid block.
const std::uint8_t* tw_box_characters(int box_type);

class TextWindowLayer {
 public:
  TextWindowLayer(Display& display, Keyboard& keyboard, Clock& clock, CharOutput& out);

  // --- the screen ---
  // Makes the layer ready and takes the display over.
  void tw_video_init();
  // Shows the picture and gives the display back (the last step of a run).
  void tw_video_done();
  // Hands the current picture to the display.
  void tw_flush();
  int tw_screen_columns() const { return kScreenColumns; }
  int tw_screen_rows() const { return kScreenRows; }
  // Monochrome: from now on (and for everything already drawn) every
  // attribute is shown through mono_attribute.
  void tw_set_mono();
  bool mono() const { return mono_; }
  // Hides the hardware cursor; tw_show_cursor shows it again when hidden.
  void tw_hide_cursor();
  void tw_show_cursor();
  // Every cell becomes a blank in `attr`; the hardware cursor goes to (0, 0);
  // the window stack does not change.
  void tw_clear_screen(std::uint8_t attr);

  // --- windows ---
  // Saves what the frame covers, draws the border in `border_attr` and fills
  // the interior with blanks in `interior_attr`.  The new window is active with
  // its cursor at interior (0, 0).  Returns its handle (1, 2, 3 ... in order of
  // opening) or 0 with code 2, 5 or 9.
  int tw_open(int top, int left, int bottom, int right, int box_type, std::uint8_t border_attr,
              std::uint8_t interior_attr);
  // Closes the active window and puts back what it covered; the window
  // beneath becomes active and the hardware cursor goes to its cursor.
  int tw_close();
  // Drops the window `handle` (0: the active one) from the stack, leaving its
  // picture on the screen; the hardware cursor does not move.
  int tw_unlink(int handle);
  // Lifts window `handle` to the top, shows it whole and makes it active;
  // nothing when it is already active.
  int tw_activate(int handle);
  // Draws `text` into the active window's top border, cut to the interior
  // width: left (from left + 1), right (ending at right - 1) or centred (from
  // left + 1 + width / 2 - length / 2 when width >= length + 2, else left + 1).
  int tw_title(std::string_view text, int position, std::uint8_t attr);
  // Draws `text` on the top or bottom border row from column left + offset;
  // 10 without border, 8 when it would pass the right column.
  int tw_border_text(std::string_view text, int border, int offset, std::uint8_t attr);
  // Draws `text` on interior `row` from column width / 2 - length / 2; the
  // window's cursor does not move.  5 for a row outside, 8 for a text wider
  // than the interior (nothing drawn).
  int tw_print_centered(int row, std::uint8_t attr, std::string_view text);
  // Moves the active window's cursor; 5 outside the interior.
  int tw_goto(int row, int column);
  // Sets the active window's text attribute.
  int tw_set_attr(std::uint8_t attr);
  // Blanks the active window's interior from its cursor to the end of the
  // cursor's row in the text attribute; the cursor does not move.
  int tw_clear_eol();
  // Writes at the cursor in the text attribute.  Wraps past the last column,
  // scrolls the interior up past the last row (the new row blank in the
  // interior attribute).  '\n' goes to column 0 of the next row, '\r' to
  // column 0, 7 goes to tw_stdout_char, ESC 'A' x sets the text attribute to x.
  int tw_putc(char c);
  int tw_puts(std::string_view text);
  // Formats at most 255 characters and writes them with tw_puts.
  int tw_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // --- cursor, keys, standard output ---
  void tw_read_cursor(int& row, int& column) const;
  void tw_set_cursor(int row, int column);
  // Discards every key already typed, then returns the first key pressed, or
  // -1 once the clock (18.2 ticks a second) has advanced by `ticks`.
  int tw_wait_key_timed(int ticks);
  // Waits for one key without discarding earlier ones; -1 without keyboard.
  int tw_read_key();
  // The character goes to the process's standard output (7 rings the bell).
  void tw_stdout_char(char c);
  // The text goes to the process's standard output as it is; nothing is
  // drawn.  0 when all of it went out, else the system's error number.
  int tw_stdout_text(const std::string& text);

  int tw_error() const { return error_; }
  void set_tw_error(int code) { error_ = code; }

  // The picture as the layer has drawn it.
  const ScreenImage& image() const { return image_; }
  // Number of windows in the stack, and the active window's handle (0: none).
  int window_count() const { return static_cast<int>(stack_.size()); }
  int active_handle() const { return stack_.empty() ? 0 : stack_.back().handle; }

 private:
  struct Window {
    int handle = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    int box_type = 0;
    std::uint8_t border_attr = 0, interior_attr = 0, text_attr = 0;
    int row = 0, column = 0;  // the window's cursor, in the interior
    std::vector<Cell> saved;  // what the frame covered, row by row
    bool bordered() const { return box_type != 5; }
    int inner_top() const { return bordered() ? top + 1 : top; }
    int inner_left() const { return bordered() ? left + 1 : left; }
    int inner_rows() const { return bordered() ? bottom - top - 1 : bottom - top + 1; }
    int inner_columns() const { return bordered() ? right - left - 1 : right - left + 1; }
    bool covers(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
    Cell& saved_at(int r, int c) { return saved[(r - top) * (right - left + 1) + (c - left)]; }
  };

  int fail(int code) { return error_ = code; }
  void put(int row, int column, std::uint8_t ch, std::uint8_t attr);
  void follow_cursor(const Window& w);
  int find(int handle) const;
  void output(Window& w, unsigned char c);
  void put_glyph(Window& w, unsigned char c);
  void new_line(Window& w);
  void scroll_up(Window& w);

  Display& display_;
  Keyboard& keyboard_;
  Clock& clock_;
  CharOutput& out_;
  ScreenImage image_;
  std::vector<Window> stack_;  // bottom first; back() is the active window
  int next_handle_ = 1;
  int error_ = 0;
  bool mono_ = false;
  int escape_state_ = 0;  // 0 plain, 1 after ESC, 2 after ESC 'A'
  bool display_open_ = false;
};
