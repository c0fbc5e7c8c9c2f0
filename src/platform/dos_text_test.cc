#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zelt {

namespace {

TEST(DosText, SignedDecimalsSaturateAndSayWhereTheyEnd) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string text;
    std::size_t pos;
    bool found;
    std::int64_t value;
    std::size_t end;
  };
  const std::vector<Case> cases = {
      {"/D500", 2, true, 500, 5},
      {"/O3NEW", 2, true, 3, 3},
      {"/O+3NEW", 2, true, 3, 4},
      {"/O-3NEW", 2, true, -3, 4},
      {"/O007", 2, true, 7, 5},
      {"/ONEW", 2, false, 0, 2},
      {"/O-X", 2, false, 0, 2},  // a sign without digits consumes nothing
      {"/O", 2, false, 0, 2},
      {"/O 3", 2, false, 0, 2},  // no blanks are skipped
      {"9223372036854775807", 0, true, kMax, 19},
      {"99999999999999999999999", 0, true, kMax, 23},
      {"-99999999999999999999999", 0, true, -kMax, 24},
      {"12:34", 3, true, 34, 5},
  };
  for (const Case& c : cases) {
    SignedDecimal n = read_signed_decimal(c.text, c.pos);
    EXPECT_EQ(n.found, c.found) << c.text;
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.end, c.end) << c.text;
  }
}

TEST(DosText, OnlyAToZFoldAndSixBytesAreBlank) {
  std::string text = "az AZ 09 `{@[ \xe4\xf6 ~";
  upper_case_a_z(text);
  EXPECT_EQ(text, "AZ AZ 09 `{@[ \xe4\xf6 ~");
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x0B || c == 0x0C;
    EXPECT_EQ(is_blank(static_cast<char>(c)), blank) << c;
  }
}

}  // namespace

}  // namespace zelt
