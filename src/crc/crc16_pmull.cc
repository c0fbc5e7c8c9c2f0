#include "crc/crc16_pmull.h"

#ifdef ZELT_HAVE_PMULL

#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "crc/crc16_fold.h"

namespace zelt {

// The instructions of the routine, given to its functions alone.
#if defined(__aarch64__)
#define ZELT_PMULL __attribute__((target("+crypto")))
#else
#define ZELT_PMULL __attribute__((target("arch=armv8-a,fpu=crypto-neon-fp-armv8")))
#endif

namespace {

// How it works: as the x86 routine of crc16_clmul.cc.  The message is cut
// into 16-byte lanes, each read as a polynomial of degree < 128 whose first
// byte's top bit is the coefficient of x^127; as a pair of 64-bit halves,
// [0] holds the coefficients x^63 .. x^0 (bytes 8 to 15) and [1] those of
// x^127 .. x^64 (bytes 0 to 7).  A lane moves up by k bits modulo P as
// [0] * (x^k mod P) + [1] * (x^(k + 64) mod P), two carry-less products of
// at most 79 bits; eight lanes side by side move on by eight lanes a step,
// are brought together at the end, each moved up by its distance from the
// last, and reduced to 16 bits by a Barrett step.

constexpr FoldConstants kByLane[8] = {
    crc16_fold_by(0 * 128), crc16_fold_by(1 * 128), crc16_fold_by(2 * 128), crc16_fold_by(3 * 128),
    crc16_fold_by(4 * 128), crc16_fold_by(5 * 128), crc16_fold_by(6 * 128), crc16_fold_by(7 * 128),
};
constexpr FoldConstants kBy8Lanes = crc16_fold_by(8 * 128);
constexpr std::uint64_t kX64 = crc16_x_power(64);
constexpr std::uint64_t kBarrett = crc16_barrett_quotient();

// The carry-less product of two 64-bit polynomials, as its two halves.
ZELT_PMULL inline uint64x2_t multiply(std::uint64_t a, std::uint64_t b) {
  return vreinterpretq_u64_p128(vmull_p64(static_cast<poly64_t>(a), static_cast<poly64_t>(b)));
}

// The 16 bytes at p as one lane (any alignment).
ZELT_PMULL inline uint64x2_t load_lane(const std::uint8_t* p) {
  const uint64x2_t halves = vreinterpretq_u64_u8(vrev64q_u8(vld1q_u8(p)));
  return vextq_u64(halves, halves, 1);
}

ZELT_PMULL inline uint64x2_t constants(FoldConstants k) {
  return vcombine_u64(vcreate_u64(k.low), vcreate_u64(k.high));
}

// A value congruent to lane v times the constants' power of x.
ZELT_PMULL inline uint64x2_t fold(uint64x2_t v, uint64x2_t k) {
  const uint64x2_t low = multiply(vgetq_lane_u64(v, 0), vgetq_lane_u64(k, 0));
  const uint64x2_t high =
      vreinterpretq_u64_p128(vmull_high_p64(vreinterpretq_p64_u64(v), vreinterpretq_p64_u64(k)));
  return veorq_u64(low, high);
}

// The start register as a term of the first lane: reg * x^(8 * n) is
// reg * x^128 in the frame of the message's first 16 bytes.
ZELT_PMULL inline uint64x2_t start_term(std::uint16_t reg) { return multiply(reg, kByLane[1].low); }

// v modulo P.
ZELT_PMULL std::uint16_t reduce(uint64x2_t v) {
  // The high half times x^64 mod P into the low half, twice: at most 79
  // bits after the first time, 64 after the second.
  for (int i = 0; i < 2; ++i) {
    v = veorq_u64(multiply(vgetq_lane_u64(v, 1), kX64),
                  vcombine_u64(vget_low_u64(v), vcreate_u64(0)));
  }
  const std::uint64_t w = vgetq_lane_u64(v, 0);
  // Barrett: the quotient w / P is floor(floor(w / x^16) * floor(x^64 / P) / x^48),
  // exactly; w minus quotient times P is the remainder, in w's low 16 bits.
  const uint64x2_t product = multiply(w >> 16, kBarrett);
  const std::uint64_t q = vgetq_lane_u64(product, 0) >> 48 | vgetq_lane_u64(product, 1) << 16;
  return static_cast<std::uint16_t>(w ^ vgetq_lane_u64(multiply(q, kCrcPolynomialFull), 0));
}

// The register after the n bytes at p, for an accumulator v that stands for
// everything before them: whole lanes one at a time, then the table routine.
ZELT_PMULL std::uint16_t finish(const CrcBlockTable& blocks, uint64x2_t v, const std::uint8_t* p,
                                std::size_t n) {
  const uint64x2_t by_one = constants(kByLane[1]);
  for (; n >= 16; p += 16, n -= 16) v = veorq_u64(fold(v, by_one), load_lane(p));
  return crc16_update_block(blocks, reduce(v), p, n);
}

ZELT_PMULL std::uint16_t update(const CrcBlockTable& blocks, std::uint16_t reg,
                                const std::uint8_t* p, std::size_t n) {
  if (n < 16) return crc16_update_block(blocks, reg, p, n);
  if (n < 8 * 16) return finish(blocks, veorq_u64(load_lane(p), start_term(reg)), p + 16, n - 16);
  uint64x2_t lane[8];
  for (int j = 0; j < 8; ++j) lane[j] = load_lane(p + 16 * j);
  lane[0] = veorq_u64(lane[0], start_term(reg));
  p += 8 * 16;
  n -= 8 * 16;
  const uint64x2_t step = constants(kBy8Lanes);
  for (; n >= 8 * 16; p += 8 * 16, n -= 8 * 16) {
    for (int j = 0; j < 8; ++j) lane[j] = veorq_u64(fold(lane[j], step), load_lane(p + 16 * j));
  }
  uint64x2_t v = lane[7];
  for (int j = 0; j < 7; ++j) v = veorq_u64(v, fold(lane[j], constants(kByLane[7 - j])));
  return finish(blocks, v, p, n);
}

}  // namespace

bool crc16_cpu_has_pmull() {
#if defined(__aarch64__)
  return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0;
#else
  return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0 && (getauxval(AT_HWCAP2) & HWCAP2_PMULL) != 0;
#endif
}

std::uint16_t crc16_update_pmull(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n) {
  return update(blocks, reg, data, n);
}

}  // namespace zelt

#endif
