#include "crc/crc16.h"

#include <bit>
#include <cstring>

namespace zelt {

namespace {

// Eight bytes from memory as a word whose lowest byte is the first of them.
inline std::uint64_t load_little_endian(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

std::uint16_t crc16_update(std::uint16_t reg, std::uint8_t byte) {
  return crc16_step(kCrcTable.entry, reg, byte);
}

std::uint16_t crc16_finish(std::uint16_t reg) { return crc16_update(crc16_update(reg, 0), 0); }

std::uint16_t crc16_update_block(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n) {
  // For 16 bytes b0 .. b15 the register moves 16 bytes up: its high byte is
  // multiplied by x^136 and its low byte by x^128, byte bk by x^(8 * (15 - k)).
  // The last two bytes need no reduction and land in the register as they
  // are; every other term is one lookup in its slice.
  static_assert(kCrcSlices == 16, "the unrolled step below feeds 16 bytes");
  const auto& s = blocks.slice;
  while (n >= 16) {
    // Two 8-byte loads, taken apart by shifts: byte k of the block is byte
    // k % 8 of the word in memory order, whatever the machine's byte order.
    std::uint64_t lo = load_little_endian(data);
    std::uint64_t hi = load_little_endian(data + 8);
    // The data terms first, in a tree, so that only the two register
    // lookups and one XOR wait for the register of the step before.
    std::uint32_t d0 = s[13][lo & 0xFF] ^ s[12][(lo >> 8) & 0xFF];
    std::uint32_t d1 = s[11][(lo >> 16) & 0xFF] ^ s[10][(lo >> 24) & 0xFF];
    std::uint32_t d2 = s[9][(lo >> 32) & 0xFF] ^ s[8][(lo >> 40) & 0xFF];
    std::uint32_t d3 = s[7][(lo >> 48) & 0xFF] ^ s[6][lo >> 56];
    std::uint32_t d4 = s[5][hi & 0xFF] ^ s[4][(hi >> 8) & 0xFF];
    std::uint32_t d5 = s[3][(hi >> 16) & 0xFF] ^ s[2][(hi >> 24) & 0xFF];
    std::uint32_t d6 = s[1][(hi >> 32) & 0xFF] ^ s[0][(hi >> 40) & 0xFF];
    std::uint32_t d7 = static_cast<std::uint32_t>(((hi >> 48) & 0xFF) << 8 | hi >> 56);
    std::uint32_t d = ((d0 ^ d1) ^ (d2 ^ d3)) ^ ((d4 ^ d5) ^ (d6 ^ d7));
    std::uint32_t r = (s[15][reg >> 8] ^ s[14][reg & 0xFF]) ^ d;
    reg = static_cast<std::uint16_t>(r);
    data += 16;
    n -= 16;
  }
  for (std::size_t i = 0; i < n; ++i) reg = crc16_step(s[0], reg, data[i]);
  return reg;
}

}  // namespace zelt
