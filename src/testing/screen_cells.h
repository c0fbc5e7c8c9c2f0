// Test support for code that draws through the text-window layer: a mixin
// that reads what the layer's screen shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tui/text_window.h"

namespace zelt {

// Mixed into a test fixture that owns a layer; the fixture names it.
class ScreenCells {
 public:
  virtual ~ScreenCells() = default;
  virtual const TextWindowLayer& shown_layer() const = 0;

  // The characters of screen row `row` from column `first` to `last`.
  std::string text(int row, int first, int last) const {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(cell(row, c).ch);
    return s;
  }
  std::uint8_t attr(int row, int column) const { return cell(row, column).attr; }
  std::uint8_t ch(int row, int column) const { return cell(row, column).ch; }
  // Every cell from (row, first) to (row, last) has attribute `a`.
  bool attrs(int row, int first, int last, std::uint8_t a) const {
    for (int c = first; c <= last; ++c) {
      if (attr(row, c) != a) return false;
    }
    return true;
  }
  // The hardware cursor as (row, column).
  std::pair<int, int> cursor() const {
    const CellPosition at = shown_layer().cursor();
    return {at.row, at.column};
  }

 private:
  const Cell& cell(int row, int column) const { return shown_layer().image().at(row, column); }
};

}  // namespace zelt
