#include "tui/screen_picture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zelt {

TEST(ScreenPicture, TextHasEveryRowAndGlyph) {
  ScreenImage image;
  image.at(0, 0) = Cell{0xC9, 0x1B};
  image.at(24, 79) = Cell{'x', 0x07};
  std::istringstream lines(screen_text(image));
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (rows == 0) {
      EXPECT_EQ(line.substr(0, 3), "\xe2\x95\x94");
    }
    if (rows == 24) {
      EXPECT_EQ(line.back(), 'x');
    }
    ++rows;
  }
  EXPECT_EQ(rows, 25);
}

TEST(ScreenPicture, SvgColoursEscapesAndBlinks) {
  ScreenImage image;
  image.cursor_visible = false;
  image.at(3, 4) = Cell{'<', 0x4E};
  image.at(3, 5) = Cell{'&', 0x9E};
  std::string svg = screen_svg(image);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("<text x=\"36\" y=\"60\" fill=\"#ffff55\">&lt;</text>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"36\" y=\"48\" width=\"9\" height=\"16\" fill=\"#aa0000\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("&amp;<animate"), std::string::npos);
  EXPECT_EQ(svg.find("&lt;<animate"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace zelt
