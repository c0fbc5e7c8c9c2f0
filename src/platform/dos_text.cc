#include "platform/dos_text.h"

#include <limits>

namespace zelt {

void upper_case_a_z(std::string& text) {
  for (char& c : text) c = fold_a_z(c);
}

SignedDecimal read_signed_decimal(std::string_view text, std::size_t pos) {
  SignedDecimal n;
  n.end = pos;
  std::size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  const std::size_t digits_start = i;
  while (i < text.size() && is_digit(text[i])) {
    int digit = text[i] - '0';
    magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
    ++i;
  }
  if (i == digits_start) return n;
  n.found = true;
  n.value = negative ? -magnitude : magnitude;
  n.end = i;
  return n;
}

}  // namespace zelt
