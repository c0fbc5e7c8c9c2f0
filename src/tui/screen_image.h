// The picture of the 80x25 text screen that the text-window layer draws and a
// display shows: one code-page-437 character byte and one attribute byte per
// cell, plus the hardware cursor.
#pragma once

#include <array>
#include <cstdint>

namespace zelt {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// Attribute byte: bits 0-3 foreground colour (8-15 the bright forms), bits
// 4-6 background colour, bit 7 blink.  Colours are the PC order: black, blue,
// green, cyan, red, magenta, brown, light grey.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenImage {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;

  Cell& at(int row, int column) { return cells[row * kScreenColumns + column]; }
  const Cell& at(int row, int column) const { return cells[row * kScreenColumns + column]; }
};

// Where the screen picture is shown: the real terminal, nothing (headless), or
// a test's record.
class Display {
 public:
  virtual ~Display() = default;
  // Takes the device over (raw mode, cleared); called when the screen is set up.
  virtual void begin() = 0;
  // Makes the device show `image`.
  virtual void show(const ScreenImage& image) = 0;
  // Gives the device back: cursor shown, default colours, empty screen.
  virtual void end() = 0;
};

// A display that shows nothing (no controlling terminal).
class NullDisplay : public Display {
 public:
  void begin() override {}
  void show(const ScreenImage&) override {}
  void end() override {}
};

}  // namespace zelt
