// The text-window layer: a stack of bordered windows on the 80x25 cell screen,
// with titles, border texts, centred and coloured text output with an in-line
// attribute switch, the hardware cursor, screen clearing and key waits.
//
// The layer draws into its own ScreenImage; flush hands the picture to a
// Display (the terminal, or nothing when headless).  Key waits flush first.
//
// Every operation that acts on windows (open to write) answers with a
// WindowResult; nothing of it is kept for later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "tui/char_output.h"
#include "tui/keyboard.h"
#include "tui/screen_image.h"
#include "tui/styled_text.h"

namespace zelt {

// How an operation on the windows ended.  The numbers are the codes the
// program's screens hand on as their integer results (0 done, 8 a text that
// does not fit, ...), so they keep their values.
enum class WindowResult : int {
  ok = 0,
  no_memory = 2,       // the frame's save area could not be had
  no_such_window = 3,  // no window with that handle in the stack
  no_window = 4,       // the stack is empty
  bad_position = 5,    // a position outside the interior, or a frame too small
  does_not_fit = 8,    // the text does not fit; nothing drawn
  bad_box_style = 9,   // a value outside BoxStyle
  no_border = 10,      // the window has no border to draw on
};

// The borders a window can have, by the eight characters (code page 437) of
// box_characters.
enum class BoxStyle : int {
  single_line = 0,                        // DA C4 BF B3 B3 C0 C4 D9
  double_line = 1,                        // C9 CD BB BA BA C8 CD BC
  double_horizontal_single_vertical = 2,  // D5 CD B8 B3 B3 D4 CD BE
  single_horizontal_double_vertical = 3,  // D6 C4 B7 BA BA D3 C4 BD
  solid_block = 4,                        // DB on every border cell
  none = 5,                               // no border: the interior is the whole frame
};

// Where a title stands in the top border.
enum class TitlePosition : int { left = 0, right = 1, centred = 2 };

// The border row a border text stands on.
enum class BorderRow : int { top = 0, bottom = 1 };

// A window's outer frame on the screen, all four inclusive.
struct WindowFrame {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// A cell of the screen: row and column from 0 at the top-left corner.
struct CellPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CellPosition&) const = default;
};

// What open gives: the new window's handle (1, 2, 3 ... in order of
// opening) and ok, or handle 0 and why the window could not be opened.
struct OpenedWindow {
  int handle = 0;
  WindowResult result = WindowResult::ok;
  explicit operator bool() const { return handle != 0; }
};

// Maps an attribute to black, light grey and white only, keeping blink:
// on a black or blue background, a black foreground stays black, colours 1-8
// become light grey and the bright colours 9-15 white (on black); any other
// background becomes black on light grey (reverse video).
std::uint8_t mono_attribute(std::uint8_t attr);

// The eight border characters (top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right) of a style; null for BoxStyle::none and
// for a value outside BoxStyle.
const std::uint8_t* box_characters(BoxStyle style);

class TextWindowLayer {
 public:
  TextWindowLayer(Display& display, Keyboard& keyboard, Clock& clock, CharOutput& out);

  // --- the screen ---
  // Makes the layer ready and takes the display over.
  void video_init();
  // Shows the picture and gives the display back (the last step of a run).
  void video_done();
  // Hands the current picture to the display.
  void flush();
  int screen_columns() const { return kScreenColumns; }
  int screen_rows() const { return kScreenRows; }
  // Monochrome: from now on (and for everything already drawn) every
  // attribute is shown through mono_attribute.
  void set_mono();
  bool mono() const { return mono_; }
  // Hides the hardware cursor; show_cursor shows it again when hidden.
  void hide_cursor();
  void show_cursor();
  // Every cell becomes a blank in `attr`; the hardware cursor goes to (0, 0);
  // the window stack does not change.
  void clear_screen(std::uint8_t attr);

  // --- windows ---
  // Saves what the frame covers, draws the border in `border_attr` and fills
  // the interior with blanks in `interior_attr`.  The new window is active with
  // its cursor at interior (0, 0).  Refused with no_memory, bad_position (a
  // corner off the screen, or a bordered frame without one interior cell) or
  // bad_box_style.
  OpenedWindow open(WindowFrame frame, BoxStyle style, std::uint8_t border_attr,
                    std::uint8_t interior_attr);
  // Closes the active window and puts back what it covered; the window
  // beneath becomes active and the hardware cursor goes to its cursor.
  WindowResult close();
  // Drops the window `handle` (0: the active one) from the stack, leaving its
  // picture on the screen; the hardware cursor does not move.
  WindowResult unlink(int handle);
  // Lifts window `handle` to the top, shows it whole and makes it active;
  // nothing when it is already active.
  WindowResult activate(int handle);
  // Draws `text` into the active window's top border, cut to the interior
  // width: left (from left + 1), right (ending at right - 1) or centred (from
  // left + 1 + width / 2 - length / 2 when width >= length + 2, else left + 1).
  WindowResult title(std::string_view text, TitlePosition position, std::uint8_t attr);
  // Draws `text` on the top or bottom border row from column left + offset;
  // no_border without border, does_not_fit when it would pass the right column.
  WindowResult border_text(std::string_view text, BorderRow row, int offset, std::uint8_t attr);
  // Draws `text` on interior `row` from column width / 2 - length / 2; the
  // window's cursor does not move.  bad_position for a row outside,
  // does_not_fit for a text wider than the interior (nothing drawn).
  WindowResult print_centered(int row, std::uint8_t attr, std::string_view text);
  // Moves the active window's cursor; bad_position outside the interior.
  WindowResult go_to(int row, int column);
  // Sets the active window's text attribute.
  WindowResult set_attr(std::uint8_t attr);
  // Blanks the active window's interior from its cursor to the end of the
  // cursor's row in the text attribute; the cursor does not move.
  WindowResult clear_to_end_of_row();
  // Writes at the cursor in the text attribute.  Wraps past the last column,
  // scrolls the interior up past the last row (the new row blank in the
  // interior attribute).  '\n' goes to column 0 of the next row, '\r' to
  // column 0, 7 goes to standard_output_char, ESC 'A' x sets the text
  // attribute to x (also when the three bytes come in separate writes).
  WindowResult write(char c);
  WindowResult write(std::string_view text);
  // Writes the text's in-line form as write(text) does: each of its
  // attribute switches sets the text attribute, which stays for later output.
  WindowResult write(const StyledText& text);

  // --- cursor, keys, standard output ---
  // The hardware cursor.
  CellPosition cursor() const;
  // Moves the hardware cursor, kept on the screen.
  void set_cursor(int row, int column);
  // Discards every key already typed, then returns the first key pressed, or
  // -1 once the clock (18.2 ticks a second) has advanced by `ticks`.
  int wait_key_timed(int ticks);
  // Waits for one key without discarding earlier ones; -1 without keyboard.
  int read_key();
  // The character goes to the process's standard output (7 rings the bell).
  void standard_output_char(char c);
  // The text goes to the process's standard output as it is; nothing is
  // drawn.  0 when all of it went out, else the system's error number.
  int standard_output_text(const std::string& text);

  // The picture as the layer has drawn it.
  const ScreenImage& image() const { return image_; }
  // Number of windows in the stack, and the active window's handle (0: none).
  int window_count() const { return static_cast<int>(stack_.size()); }
  int active_handle() const { return stack_.empty() ? 0 : stack_.back().handle; }

 private:
  struct Window {
    int handle = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    BoxStyle style = BoxStyle::single_line;
    std::uint8_t border_attr = 0, interior_attr = 0, text_attr = 0;
    int row = 0, column = 0;  // the window's cursor, in the interior
    std::vector<Cell> saved;  // what the frame covered, row by row
    bool bordered() const { return style != BoxStyle::none; }
    int inner_top() const { return bordered() ? top + 1 : top; }
    int inner_left() const { return bordered() ? left + 1 : left; }
    int inner_rows() const { return bordered() ? bottom - top - 1 : bottom - top + 1; }
    int inner_columns() const { return bordered() ? right - left - 1 : right - left + 1; }
    bool covers(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
    Cell& saved_at(int r, int c) { return saved[(r - top) * (right - left + 1) + (c - left)]; }
  };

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
  bool mono_ = false;
  int escape_state_ = 0;  // 0 plain, 1 after ESC, 2 after ESC 'A'
  bool display_open_ = false;
};

}  // namespace zelt
