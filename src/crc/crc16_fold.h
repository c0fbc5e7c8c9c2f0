// Arithmetic modulo the CRC polynomial P = x^16 + x^12 + x^5 + 1 for the
// carry-less engines: the constants that move a 128-bit piece of the message
// up by a number of bits, and the quotient of the final Barrett reduction.
// They are computed here from the polynomial, at compile time, so that no
// table of magic numbers has to be trusted.
//
// A piece of the message is a polynomial over GF(2) whose first bit is the
// highest coefficient (the CRC is not reflected).  In the augmented form of
// crc16.h the register after the bytes M, started from R, is
// (R * x^(8 * |M|) + M) mod P, so any value congruent to that modulo P may
// stand for it until the last step.
#pragma once

#include <cstdint>

namespace zelt {

// P with its x^16 term.
inline constexpr std::uint32_t kCrcPolynomialFull = 0x11021;

// x^k mod P, one multiplication by x at a time.
constexpr std::uint16_t crc16_x_power(unsigned k) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kCrcPolynomialFull;
  }
  return static_cast<std::uint16_t>(r);
}

// The product of a and b as polynomials over GF(2), without its terms of
// degree 64 and above.
constexpr std::uint64_t crc16_carryless_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  for (int bit = 0; bit < 64; ++bit) {
    if (b >> bit & 1) product ^= a << bit;
  }
  return product;
}

// floor(x^64 / P), the polynomial of degree 48 by which the Barrett step
// finds the quotient of a 64-bit value: long division, one bit at a time.
constexpr std::uint64_t crc16_barrett_quotient() {
  std::uint64_t quotient = 0;
  std::uint32_t remainder = 0;
  for (int i = 64; i >= 0; --i) {
    remainder = remainder << 1 | (i == 64 ? 1u : 0u);
    if (remainder & 0x10000) {
      remainder ^= kCrcPolynomialFull;
      quotient |= std::uint64_t{1} << i;
    }
  }
  return quotient;
}

// The pair that multiplies a 128-bit piece v = high * x^64 + low by x^bits
// modulo P: low is multiplied by `low` (x^bits mod P), high by `high`
// (x^(bits + 64) mod P).  Each product has at most 79 bits.
struct FoldConstants {
  std::uint64_t low;
  std::uint64_t high;
};

constexpr FoldConstants crc16_fold_by(unsigned bits) {
  return {crc16_x_power(bits), crc16_x_power(bits + 64)};
}

// The quotient has degree 48, and quotient times P is x^64 plus the
// remainder x^64 mod P (the x^64 term falls outside the 64 bits kept).
static_assert(crc16_barrett_quotient() >> 48 == 1);
static_assert(crc16_carryless_product(crc16_barrett_quotient(), kCrcPolynomialFull) ==
              crc16_x_power(64));

}  // namespace zelt
