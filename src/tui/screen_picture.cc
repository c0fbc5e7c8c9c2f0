#include "tui/screen_picture.h"

#include <cstdio>

#include "text/cp437.h"

namespace zelt {

namespace {

// The VGA text-mode palette, PC colour order.
const char* const kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

std::string xml_escaped(std::string_view glyph) {
  if (glyph == "&") return "&amp;";
  if (glyph == "<") return "&lt;";
  if (glyph == ">") return "&gt;";
  return std::string(glyph);
}

}  // namespace

std::string screen_text(const ScreenImage& image) {
  std::string text;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) text += cp437_utf8(image.at(r, c).ch);
    text += '\n';
  }
  return text;
}

std::string screen_svg(const ScreenImage& image) {
  std::string svg;
  char buffer[256];
  std::snprintf(buffer, sizeof buffer,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\" "
                "shape-rendering=\"crispEdges\">\n",
                kScreenColumns * kCellWidth, kScreenRows * kCellHeight);
  svg += buffer;
  for (int r = 0; r < kScreenRows; ++r) {
    // Backgrounds, one rectangle per run of cells with the same colour.
    for (int c = 0; c < kScreenColumns;) {
      int background = (image.at(r, c).attr >> 4) & 7;
      int end = c;
      while (end < kScreenColumns && ((image.at(r, end).attr >> 4) & 7) == background) ++end;
      std::snprintf(buffer, sizeof buffer,
                    "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                    c * kCellWidth, r * kCellHeight, (end - c) * kCellWidth, kCellHeight,
                    kPalette[background]);
      svg += buffer;
      c = end;
    }
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = image.at(r, c);
      std::string_view glyph = cp437_utf8(cell.ch);
      if (glyph == " ") continue;
      std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" fill=\"%s\">", c * kCellWidth,
                    r * kCellHeight + 12, kPalette[cell.attr & 0x0F]);
      svg += buffer;
      svg += xml_escaped(glyph);
      if (cell.attr & 0x80) {
        svg +=
            "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"1s\" "
            "calcMode=\"discrete\" repeatCount=\"indefinite\"/>";
      }
      svg += "</text>\n";
    }
  }
  if (image.cursor_visible) {
    std::snprintf(buffer, sizeof buffer,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"2\" fill=\"#aaaaaa\"/>\n",
                  image.cursor_column * kCellWidth, image.cursor_row * kCellHeight + 13,
                  kCellWidth);
    svg += buffer;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace zelt
