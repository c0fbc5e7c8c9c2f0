// The CRC-16 that ARC stores for each member: the reflected polynomial 0xA001
// (x^16 + x^15 + x^2 + 1 read backwards), start value 0, no final XOR -- the
// CRC-16/ARC.  (The nodelist's own CRC is a different one, the XMODEM CRC.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelt {

// Feeds `n` bytes to the CRC `crc` and returns the new CRC; start with 0.
std::uint16_t arc_crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t n);

}  // namespace zelt
