// CRC-16 of nodelist files (FTS-0005): polynomial 0x1021, start value 0, no
// reflection, no final XOR -- the CRC-16/XMODEM.
//
// The engine works in the augmented form: every data byte is shifted into the
// low end of the register, and the register becomes the CRC only after two
// zero bytes have been fed (crc16_finish).  The caller owns the register;
// the tables are constants, made when the program is compiled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelt {

// The generator polynomial x^16 + x^12 + x^5 + 1.
inline constexpr std::uint16_t kCrcPolynomial = 0x1021;

// The byte-step table, indexed by the high byte of the register: entry i is
// i * x^16 reduced modulo the polynomial.
struct CrcTable {
  std::uint16_t entry[256];
};

// The table by the bitwise rule: eight conditional shift-and-XOR steps per
// entry.
constexpr CrcTable crc16_make_table() {
  CrcTable table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      v = (v & 0x8000)
              ? static_cast<std::uint16_t>(static_cast<std::uint16_t>(v << 1) ^ kCrcPolynomial)
              : static_cast<std::uint16_t>(v << 1);
    }
    table.entry[i] = v;
  }
  return table;
}

// The table of the whole process, made when the program is compiled.
inline constexpr CrcTable kCrcTable = crc16_make_table();

// One byte step: the register's low byte becomes its high byte, the data
// byte enters the low byte, and the old high byte is reduced through the
// table.
constexpr std::uint16_t crc16_step(const std::uint16_t* table, std::uint16_t reg,
                                   std::uint8_t byte) {
  return static_cast<std::uint16_t>(table[reg >> 8] ^ static_cast<std::uint16_t>(reg << 8) ^ byte);
}

// One byte step with kCrcTable.
std::uint16_t crc16_update(std::uint16_t reg, std::uint8_t byte);

// The CRC of everything fed into `reg`: the register after two further zero
// bytes.
std::uint16_t crc16_finish(std::uint16_t reg);

// Tables for feeding many bytes per step, derived from a CrcTable.
// slice[j][v] is the byte value v times x^(8 * (j + 2)) reduced modulo the
// polynomial, for j = 0 .. kCrcSlices - 1 (slice[0] is the CrcTable itself).
constexpr std::size_t kCrcSlices = 16;
struct CrcBlockTable {
  std::uint16_t slice[kCrcSlices][256];
};

// The block tables of `table`: each slice is the one before it times x^8,
// one more zero byte shifted through the register.
constexpr CrcBlockTable crc16_make_block_table(const CrcTable& table) {
  CrcBlockTable out{};
  for (unsigned v = 0; v < 256; ++v) out.slice[0][v] = table.entry[v];
  for (std::size_t j = 1; j < kCrcSlices; ++j) {
    for (unsigned v = 0; v < 256; ++v) {
      out.slice[j][v] = crc16_step(table.entry, out.slice[j - 1][v], 0);
    }
  }
  return out;
}

// The block tables of kCrcTable, made when the program is compiled.
inline constexpr CrcBlockTable kCrcBlockTable = crc16_make_block_table(kCrcTable);

// Feeds `n` bytes to `reg` and returns the new register: the same value as
// crc16_update on each byte in order, computed kCrcSlices bytes per step.
std::uint16_t crc16_update_block(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n);

}  // namespace zelt
