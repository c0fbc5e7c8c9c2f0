// The CRC-16 of nodelists (CRC-16/XMODEM) bit by bit, straight from the
// polynomial: the reference that the table-driven engine and the
// verification are checked against.
#pragma once

#include <cstdint>
#include <string>

namespace zelt {

inline std::uint16_t reference_crc(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

}  // namespace zelt
