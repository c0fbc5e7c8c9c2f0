#include "text/ascii.h"

#include <gtest/gtest.h>

namespace zelt {

namespace {

TEST(Ascii, FoldsTheLettersAToZOnly) {
  struct Case {
    char in;
    char folded;
  };
  // The bytes on either side of a-z, and those 0x20 apart from a letter that
  // a fold by clearing bit 5 would get wrong.
  const Case cases[] = {
      {'a', 'A'}, {'z', 'Z'},       {'m', 'M'},       {'A', 'A'},   {'Z', 'Z'},
      {'`', '`'}, {'{', '{'},       {'@', '@'},       {'[', '['},   {'~', '~'},
      {'1', '1'}, {'\xe9', '\xe9'}, {'\xc9', '\xc9'}, {'\0', '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(fold_a_z(c.in), c.folded) << int(c.in);
}

TEST(Ascii, NamesCompareCaseBlindForLettersOnly) {
  EXPECT_TRUE(names_equal_case_blind("NodeList.123", "NODELIST.123"));
  EXPECT_TRUE(names_equal_case_blind("", ""));
  EXPECT_FALSE(names_equal_case_blind("NODELIST", "NODELIST."));
  EXPECT_FALSE(names_equal_case_blind("@", "`"));
  EXPECT_FALSE(names_equal_case_blind("^", "~"));
  EXPECT_FALSE(names_equal_case_blind("\xc3\xa9", "\xc3\x89"));
}

// The digits' neighbours '/' and ':' are no digits.
TEST(Ascii, ThreeDigitsAreExactlyThree) {
  struct Case {
    const char* text;
    int value;  // -1: not three digits
  };
  const Case cases[] = {
      {"000", 0}, {"007", 7},  {"352", 352}, {"999", 999}, {"12", -1},  {"1234", -1},
      {"", -1},   {"1:3", -1}, {"/12", -1},  {"12 ", -1},  {"-12", -1}, {"+12", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(three_digits(c.text).value_or(-1), c.value) << c.text;
}

}  // namespace

}  // namespace zelt
