#include "tui/styled_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelt {

namespace {

TEST(StyledText, DigitsHaveZerosInFrontToTheirWidth) {
  struct Case {
    unsigned value;
    int width;
    const char* shown;
  } cases[] = {
      {0, 5, "00000"},       {65535, 5, "65535"}, {42, 5, "00042"},
      {123456, 5, "123456"},  // more digits than the width: all of them
      {7, 0, "7"},           {7, -3, "7"},        {4294967295u, 1, "4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyledText().digits(c.value, c.width).bytes(), c.shown) << c.value << "/" << c.width;
  }
  // A width past the limit gives the limit's worth of zeros, not more.
  EXPECT_EQ(StyledText().digits(1, 1 << 30).bytes(), std::string(254, '0') + "1");
}

TEST(StyledText, SwitchesAreTheLayersInlineFormEvenForAttributeZero) {
  const StyledText text = StyledText().in(0x00).text("a").in(0x9E).line_feed().text("b\033A\x1a");
  EXPECT_EQ(text.bytes(), std::string("\033A\0a\033A\x9E\nb\033A\x1a", 12));
}

// What goes past 255 bytes is dropped, switches alike, wherever the limit
// falls; nothing after it comes back.
TEST(StyledText, KeepsAtMost255Bytes) {
  struct Case {
    const char* name;
    StyledText text;
    std::string kept;
  };
  const Case cases[] = {
      {"one long text", StyledText().text(std::string(300, 'x')), std::string(255, 'x')},
      {"exactly the limit", StyledText().text(std::string(254, 'x')).line_feed(),
       std::string(254, 'x') + "\n"},
      {"the line feed past it", StyledText().text(std::string(255, 'x')).line_feed(),
       std::string(255, 'x')},
      {"a switch cut in two", StyledText().text(std::string(253, 'x')).in(0x4E).text("y"),
       std::string(253, 'x') + "\033A"},
      {"later pieces after the limit",
       StyledText().text(std::string(260, 'x')).in(0x1A).digits(5, 5).line_feed(),
       std::string(255, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.bytes(), c.kept) << c.name;
}

}  // namespace

}  // namespace zelt
