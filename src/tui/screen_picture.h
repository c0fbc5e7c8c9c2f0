// Pictures of the 80x25 cell screen, for documentation: plain UTF-8 text, or
// an SVG image in the PC's colours (blinking cells blink).
#pragma once

#include <string>

#include "tui/screen_image.h"

namespace zelt {

// The 25 rows as UTF-8 text, one line each, trailing blanks kept.
std::string screen_text(const ScreenImage& image);

// An SVG image of the screen: one 9x16 cell per character in the 16 VGA
// colours, the text in a monospace font.
std::string screen_svg(const ScreenImage& image);

}  // namespace zelt
