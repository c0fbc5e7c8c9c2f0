#include "crc/crc16.h"

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// The table of the whole process, filled by crc16_build_table.
CrcTable g_table = {};

// One step of the table-driven register update with table `t`.
inline std::uint16_t step(const std::uint16_t* t, std::uint16_t reg, std::uint8_t byte) {
  return static_cast<std::uint16_t>(t[reg >> 8] ^ static_cast<std::uint16_t>(reg << 8) ^ byte);
}

}  // namespace

const CrcTable& crc16_table() { return g_table; }

void crc16_build_table() {
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      if (v & 0x8000) {
        v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v << 1) ^ kPolynomial);
      } else {
        v = static_cast<std::uint16_t>(v << 1);
      }
    }
    g_table.entry[i] = v;
  }
}

std::uint16_t crc16_update(std::uint16_t reg, std::uint8_t byte) {
  return step(g_table.entry, reg, byte);
}

std::uint16_t crc16_finish(std::uint16_t reg) { return crc16_update(crc16_update(reg, 0), 0); }

void crc16_build_block_table(const CrcTable& table, CrcBlockTable& out) {
  for (unsigned v = 0; v < 256; ++v) out.slice[0][v] = table.entry[v];
  // Each further slice is the one before it times x^8: one more zero byte
  // shifted through the register.
  for (std::size_t j = 1; j < kCrcSlices; ++j) {
    for (unsigned v = 0; v < 256; ++v) out.slice[j][v] = step(table.entry, out.slice[j - 1][v], 0);
  }
}

std::uint16_t crc16_update_block(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n) {
  // For 16 bytes b0 .. b15 the register moves 16 bytes up: its high byte is
  // multiplied by x^136 and its low byte by x^128, byte bk by x^(8 * (15 - k)).
  // The last two bytes need no reduction and land in the register as they
  // are; every other term is one lookup in its slice.
  static_assert(kCrcSlices == 16, "the unrolled step below feeds 16 bytes");
  const auto& s = blocks.slice;
  while (n >= 16) {
    std::uint32_t r = s[15][reg >> 8] ^ s[14][reg & 0xFF];
    r ^= s[13][data[0]] ^ s[12][data[1]] ^ s[11][data[2]] ^ s[10][data[3]];
    r ^= s[9][data[4]] ^ s[8][data[5]] ^ s[7][data[6]] ^ s[6][data[7]];
    r ^= s[5][data[8]] ^ s[4][data[9]] ^ s[3][data[10]] ^ s[2][data[11]];
    r ^= s[1][data[12]] ^ s[0][data[13]];
    r ^= (static_cast<std::uint32_t>(data[14]) << 8) | data[15];
    reg = static_cast<std::uint16_t>(r);
    data += 16;
    n -= 16;
  }
  for (std::size_t i = 0; i < n; ++i) reg = step(s[0], reg, data[i]);
  return reg;
}
