#include "text/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zelt {

namespace {

TEST(Cp437, BoxCharactersInUtf8AndAscii) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
    char ascii;
  } cases[] = {
      {0xC9, "\xe2\x95\x94", '+'},
      {0xCD, "\xe2\x95\x90", '='},
      {0xBA, "\xe2\x95\x91", '|'},
      {0xDA, "\xe2\x94\x8c", '+'},
      {0xC4, "\xe2\x94\x80", '-'},
      {0xB3, "\xe2\x94\x82", '|'},
      {0xDB, "\xe2\x96\x88", '#'},
      {0x82, "\xc3\xa9", 'e'},
      {'A', "A", 'A'},
      {0x00, " ", ' '},
      {0xFF, " ", ' '},
      {0x1B, "\xe2\x86\x90", '<'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_utf8(c.byte), c.utf8) << int(c.byte);
    EXPECT_EQ(cp437_ascii(c.byte), c.ascii) << int(c.byte);
  }
  for (int b = 0; b < 256; ++b) {
    char a = cp437_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
}

}  // namespace

}  // namespace zelt
