// CRC-16 of nodelist files (FTS-0005): polynomial 0x1021, start value 0, no
// reflection, no final XOR -- the CRC-16/XMODEM.
//
// The engine works in the augmented form: every data byte is shifted into the
// low end of the register, and the register becomes the CRC only after two
// zero bytes have been fed (crc16_finish).  The caller owns the register;
// the one piece of state here is the process-wide CrcTable.
#pragma once

#include <cstddef>
#include <cstdint>

// The byte-step table, indexed by the high byte of the register: entry i is
// i * x^16 reduced modulo the polynomial.
struct CrcTable {
  std::uint16_t entry[256];
};

// The process-wide table used by crc16_update.  It holds zeros until
// crc16_build_table has run.
const CrcTable& crc16_table();

// Fills the process-wide table by the bitwise rule (eight conditional
// shift-and-XOR steps per entry).  Must run before the first crc16_update;
// running it again gives the same table.
void crc16_build_table();

// One byte step: the register's low byte becomes its high byte, the data
// byte enters the low byte, and the old high byte is reduced through the
// table.
std::uint16_t crc16_update(std::uint16_t reg, std::uint8_t byte);

// The CRC of everything fed into `reg`: the register after two further zero
// bytes.
std::uint16_t crc16_finish(std::uint16_t reg);

// Tables for feeding many bytes per step, derived from a built CrcTable.
// slice[j][v] is the byte value v times x^(8 * (j + 2)) reduced modulo the
// polynomial, for j = 0 .. kCrcSlices - 1 (slice[0] is the CrcTable itself).
constexpr std::size_t kCrcSlices = 16;
struct CrcBlockTable {
  std::uint16_t slice[kCrcSlices][256];
};

// Derives the block tables from `table` (which must already be built).
void crc16_build_block_table(const CrcTable& table, CrcBlockTable& out);

// Feeds `n` bytes to `reg` and returns the new register: the same value as
// crc16_update on each byte in order, computed kCrcSlices bytes per step.
std::uint16_t crc16_update_block(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n);
