// The text conventions of DOS that the whole program shares: letters fold
// a-z only (fold_a_z, from text/ascii.h), the blanks, the Ctrl-Z end-of-file
// byte, and signed decimals.  Pure functions, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/ascii.h"

namespace zelt {

// The byte that ends a DOS text file.
inline constexpr char kCtrlZ = '\x1a';

// Upper-cases the letters a-z of `text` in place.
void upper_case_a_z(std::string& text);

// True for the blanks: space, tab, CR, LF, vertical tab and form feed.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A signed decimal number read from text.
struct SignedDecimal {
  bool found = false;      // false when no digit came; nothing is consumed then
  std::int64_t value = 0;  // saturated at +-INT64_MAX
  std::size_t end = 0;     // the index after the last digit
};

// The number at text[pos...]: an optional '+' or '-', then every digit that
// follows (no blanks are skipped).
SignedDecimal read_signed_decimal(std::string_view text, std::size_t pos);

}  // namespace zelt
