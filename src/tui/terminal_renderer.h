// Turns screen pictures into the bytes that make a terminal show them, writing
// only the cells that changed since the last picture (a copy of what the
// terminal shows is kept).  PC colours become the 16 ANSI colours, the bright
// foregrounds as 90-97 (never bold), attribute bit 7 blink; code-page-437
// glyphs become UTF-8 or, on a terminal without UTF-8, ASCII stand-ins.  A
// terminal smaller than 80x25 shows the top-left part.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tui/screen_image.h"

namespace zelt {

// The ANSI colour number (0-7) of a PC colour (0-7).
int ansi_colour(int pc_colour);

// The SGR sequence that selects `attr` from a reset state.
std::string sgr_for_attribute(std::uint8_t attr);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(bool utf8) : utf8_(utf8) { invalidate(); }

  // The terminal's size; a change makes the next render redraw everything.
  void set_size(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Forgets what the terminal shows: the next render clears it and draws
  // every cell.
  void invalidate();
  // Forgets the terminal's cursor position, colours and cursor visibility
  // (another program has used it) but keeps the cells: only what changes in
  // the picture is drawn over what that program left.
  void forget_state();
  // Appends to `out` what makes the terminal show `image`.
  void render(const ScreenImage& image, std::string& out);

 private:
  static constexpr std::uint16_t kUnknown = 0xFFFF;
  // Unchanged cells up to this many are written rather than jumped over.
  static constexpr int kMaxGap = 8;
  void move_to(int row, int column, std::string& out);
  void put_glyph(std::uint8_t ch, std::string& out) const;

  bool utf8_;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  bool full_redraw_ = true;
  std::array<std::uint16_t, kScreenRows * kScreenColumns> shown_{};
  int attr_ = -1;               // the terminal's current attribute, -1 unknown
  int row_ = -1, column_ = -1;  // the terminal's cursor, -1 unknown
  int cursor_visible_ = -1;     // 1 shown, 0 hidden, -1 unknown
};

}  // namespace zelt
