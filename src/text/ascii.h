// The byte tests that every layer shares, from the archive reader up: letters
// fold a-z only (no other byte, no locale), the decimal digits, and day
// numbers of three digits.  Header-only and pure, so that src/archive/, which
// includes nothing else of the project, uses the same rules as the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zelt {

// `c` upper-cased when it is one of a-z; every other byte stays as it is.
constexpr char fold_a_z(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True for the bytes '0' to '9'.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `a` and `b` differ at most in the case of the letters a-z.
constexpr bool names_equal_case_blind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_a_z(a[i]) != fold_a_z(b[i])) return false;
  }
  return true;
}

// The value of `text` when it is exactly three decimal digits ("007" is 7),
// otherwise nullopt.
constexpr std::optional<int> three_digits(std::string_view text) {
  if (text.size() != 3 || !is_digit(text[0]) || !is_digit(text[1]) || !is_digit(text[2])) {
    return std::nullopt;
  }
  return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

}  // namespace zelt
