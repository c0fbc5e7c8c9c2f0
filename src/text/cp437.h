// Code page 437 glyphs for a modern terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelt {

// The UTF-8 form of a code-page-437 byte (box drawing, accented letters,
// symbols).  Byte 0 and 255 are blanks.
std::string_view cp437_utf8(std::uint8_t byte);

// A plain ASCII stand-in for a code-page-437 byte, for terminals whose
// character set is not UTF-8: box lines become + - = |, blocks #, accented
// letters their base letter, anything else without a fair stand-in '?'.
char cp437_ascii(std::uint8_t byte);

}  // namespace zelt
