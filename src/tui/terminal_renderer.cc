#include "tui/terminal_renderer.h"

#include <algorithm>

#include "text/cp437.h"

namespace zelt {

int ansi_colour(int pc_colour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc_colour & 7];
}

std::string sgr_for_attribute(std::uint8_t attr) {
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  std::string sgr = "\033[0;";
  sgr += std::to_string((foreground >= 8 ? 90 : 30) + ansi_colour(foreground));
  sgr += ';';
  sgr += std::to_string(40 + ansi_colour(background));
  if (attr & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void TerminalRenderer::set_size(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;
  if (rows != rows_ || columns != columns_) {
    rows_ = rows;
    columns_ = columns;
    invalidate();
  }
}

void TerminalRenderer::invalidate() {
  full_redraw_ = true;
  shown_.fill(kUnknown);
  forget_state();
}

void TerminalRenderer::forget_state() {
  attr_ = -1;
  row_ = -1;
  column_ = -1;
  cursor_visible_ = -1;
}

void TerminalRenderer::move_to(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\033[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
  row_ = row;
  column_ = column;
}

void TerminalRenderer::put_glyph(std::uint8_t ch, std::string& out) const {
  if (utf8_) {
    out += cp437_utf8(ch);
  } else {
    out += cp437_ascii(ch);
  }
}

void TerminalRenderer::render(const ScreenImage& image, std::string& out) {
  if (full_redraw_) {
    out += "\033[0m\033[H\033[2J";
    attr_ = -1;
    row_ = 0;
    column_ = 0;
    full_redraw_ = false;
  }
  const int rows = std::min(rows_, kScreenRows);
  const int columns = std::min(columns_, kScreenColumns);
  bool hid_for_update = false;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = image.at(r, c);
      std::uint16_t value = static_cast<std::uint16_t>(cell.attr << 8 | cell.ch);
      std::uint16_t& shown = shown_[r * kScreenColumns + c];
      if (shown == value) continue;
      if (!hid_for_update && cursor_visible_ != 0) {
        // Keep the cursor out of sight while cells are drawn.
        out += "\033[?25l";
        cursor_visible_ = 0;
        hid_for_update = true;
      }
      // A short gap of unchanged cells in the current colours is cheaper to
      // write through than to jump, and keeps words together.
      if (row_ == r && column_ >= 0 && column_ < c && c - column_ <= kMaxGap) {
        bool same_colours = true;
        for (int k = column_; k < c; ++k) same_colours &= image.at(r, k).attr == attr_;
        if (same_colours) {
          for (int k = column_; k < c; ++k) put_glyph(image.at(r, k).ch, out);
          column_ = c;
        }
      }
      move_to(r, c, out);
      if (attr_ != cell.attr) {
        out += sgr_for_attribute(cell.attr);
        attr_ = cell.attr;
      }
      put_glyph(cell.ch, out);
      shown = value;
      // After the last column the terminal waits to wrap; its cursor column
      // is then not to be trusted.
      column_ = c + 1 < columns_ ? c + 1 : -1;
    }
  }
  // The terminal's cursor goes where the hardware cursor is (also when it is
  // hidden, so that another program started now writes from there).
  bool cursor_on_screen = image.cursor_row < rows && image.cursor_column < columns;
  if (cursor_on_screen) move_to(image.cursor_row, image.cursor_column, out);
  if (image.cursor_visible && cursor_on_screen) {
    if (cursor_visible_ != 1) {
      out += "\033[?25h";
      cursor_visible_ = 1;
    }
  } else if (cursor_visible_ != 0) {
    out += "\033[?25l";
    cursor_visible_ = 0;
  }
}

}  // namespace zelt
