#include "crc/crc16_clmul.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "crc/crc16_fold.h"

namespace zelt {

// The instruction sets of each routine, given to its functions alone.
#define ZELT_CLMUL_128 __attribute__((target("pclmul,ssse3,sse4.1")))
#define ZELT_CLMUL_256 __attribute__((target("pclmul,ssse3,sse4.1,avx,avx2,vpclmulqdq")))
#define ZELT_CLMUL_512 \
  __attribute__((target("pclmul,ssse3,sse4.1,avx,avx2,avx512f,avx512bw,vpclmulqdq")))

namespace {

// How it works.  The message is cut into 16-byte lanes, each read as a
// polynomial of degree < 128 (its bytes reversed, so that the first byte's
// top bit is the coefficient of x^127).  An accumulator lane stands for
// everything before it; one step multiplies it by x^128 modulo P -- each
// 64-bit half times a 16-bit constant, two carry-less products -- and adds
// the next lane.  Several lanes side by side move on by several lanes' worth
// of bits each step, are brought together at the end, each moved up by its
// distance from the last, and reduced to 16 bits by a Barrett step.  Values
// stay congruent modulo P throughout and never exceed 128 bits.

// The constants that move a lane up by d lanes (d * 128 bits), d = 0 .. 15.
struct LaneDistances {
  FoldConstants by[16];
};
constexpr LaneDistances make_lane_distances() {
  LaneDistances out{};
  for (unsigned d = 0; d < 16; ++d) out.by[d] = crc16_fold_by(128 * d);
  return out;
}
constexpr LaneDistances kLanes = make_lane_distances();
constexpr FoldConstants kBy8Lanes = crc16_fold_by(8 * 128);
constexpr FoldConstants kBy16Lanes = crc16_fold_by(16 * 128);
constexpr std::uint64_t kX64 = crc16_x_power(64);
constexpr std::uint64_t kBarrett = crc16_barrett_quotient();

// --- 128-bit lanes -------------------------------------------------------

ZELT_CLMUL_128 inline __m128i byte_reversal() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The 16 bytes at p as one lane.
ZELT_CLMUL_128 inline __m128i load_lane(const std::uint8_t* p) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byte_reversal());
}

ZELT_CLMUL_128 inline __m128i constants_128(FoldConstants k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// A value congruent to lane v times the constants' power of x.
ZELT_CLMUL_128 inline __m128i fold_128(__m128i v, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

// The start register as a term of the first lane: reg * x^(8 * n) is reg * x^128
// in the frame of the message's first 16 bytes.
ZELT_CLMUL_128 inline __m128i start_term(std::uint16_t reg) {
  return fold_128(_mm_cvtsi32_si128(reg), constants_128(kLanes.by[1]));
}

// v modulo P.
ZELT_CLMUL_128 std::uint16_t reduce(__m128i v) {
  // The high half times x^64 mod P into the low half, twice: at most 79
  // bits after the first time, 64 after the second.
  const __m128i x64 = _mm_cvtsi64_si128(static_cast<long long>(kX64));
  v = _mm_xor_si128(_mm_clmulepi64_si128(v, x64, 0x01), _mm_move_epi64(v));
  v = _mm_xor_si128(_mm_clmulepi64_si128(v, x64, 0x01), _mm_move_epi64(v));
  const std::uint64_t w = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
  // Barrett: the quotient w / P is floor(floor(w / x^16) * floor(x^64 / P) / x^48),
  // exactly; w minus quotient times P is the remainder, in w's low 16 bits.
  const __m128i mu = _mm_cvtsi64_si128(static_cast<long long>(kBarrett));
  __m128i q = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(w >> 16)), mu, 0x00);
  q = _mm_srli_si128(q, 6);  // 48 bits down
  const __m128i qp = _mm_clmulepi64_si128(q, _mm_cvtsi32_si128(kCrcPolynomialFull), 0x00);
  return static_cast<std::uint16_t>(w ^ static_cast<std::uint64_t>(_mm_cvtsi128_si64(qp)));
}

// The register after the n bytes at p, for an accumulator v that stands for
// everything before them: whole lanes one at a time, then the table routine.
ZELT_CLMUL_128 std::uint16_t finish(const CrcBlockTable& blocks, __m128i v, const std::uint8_t* p,
                                    std::size_t n) {
  const __m128i by_one = constants_128(kLanes.by[1]);
  for (; n >= 16; p += 16, n -= 16) v = _mm_xor_si128(fold_128(v, by_one), load_lane(p));
  return crc16_update_block(blocks, reduce(v), p, n);
}

ZELT_CLMUL_128 std::uint16_t update_128(const CrcBlockTable& blocks, std::uint16_t reg,
                                        const std::uint8_t* p, std::size_t n) {
  if (n < 16) return crc16_update_block(blocks, reg, p, n);
  if (n < 8 * 16)
    return finish(blocks, _mm_xor_si128(load_lane(p), start_term(reg)), p + 16, n - 16);
  __m128i lane[8];
  for (int j = 0; j < 8; ++j) lane[j] = load_lane(p + 16 * j);
  lane[0] = _mm_xor_si128(lane[0], start_term(reg));
  p += 8 * 16;
  n -= 8 * 16;
  const __m128i step = constants_128(kBy8Lanes);
  for (; n >= 8 * 16; p += 8 * 16, n -= 8 * 16) {
    for (int j = 0; j < 8; ++j)
      lane[j] = _mm_xor_si128(fold_128(lane[j], step), load_lane(p + 16 * j));
  }
  __m128i v = lane[7];
  for (int j = 0; j < 7; ++j)
    v = _mm_xor_si128(v, fold_128(lane[j], constants_128(kLanes.by[7 - j])));
  return finish(blocks, v, p, n);
}

// --- 256-bit registers: lanes 2j and 2j + 1 of a step in register j ------

ZELT_CLMUL_256 inline __m256i load_lanes_256(const std::uint8_t* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(byte_reversal()));
}

ZELT_CLMUL_256 inline __m256i constants_256(FoldConstants first, FoldConstants second) {
  return _mm256_set_epi64x(static_cast<long long>(second.high), static_cast<long long>(second.low),
                           static_cast<long long>(first.high), static_cast<long long>(first.low));
}

ZELT_CLMUL_256 inline __m256i fold_256(__m256i v, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(v, k, 0x00),
                          _mm256_clmulepi64_epi128(v, k, 0x11));
}

ZELT_CLMUL_256 std::uint16_t update_256(const CrcBlockTable& blocks, std::uint16_t reg,
                                        const std::uint8_t* p, std::size_t n) {
  if (n < 8 * 16) return update_128(blocks, reg, p, n);
  __m256i r[4];
  for (int j = 0; j < 4; ++j) r[j] = load_lanes_256(p + 32 * j);
  r[0] = _mm256_xor_si256(r[0], _mm256_set_m128i(_mm_setzero_si128(), start_term(reg)));
  p += 8 * 16;
  n -= 8 * 16;
  const __m256i step = constants_256(kBy8Lanes, kBy8Lanes);
  for (; n >= 8 * 16; p += 8 * 16, n -= 8 * 16) {
    for (int j = 0; j < 4; ++j)
      r[j] = _mm256_xor_si256(fold_256(r[j], step), load_lanes_256(p + 32 * j));
  }
  __m256i sum = _mm256_setzero_si256();
  for (int j = 0; j < 4; ++j) {
    const __m256i k = constants_256(kLanes.by[7 - 2 * j], kLanes.by[6 - 2 * j]);
    sum = _mm256_xor_si256(sum, fold_256(r[j], k));
  }
  const __m128i v = _mm_xor_si128(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  return finish(blocks, v, p, n);
}

// --- 512-bit registers: lanes 4j .. 4j + 3 of a step in register j -------

ZELT_CLMUL_512 inline __m512i load_lanes_512(const std::uint8_t* p) {
  const __m512i bytes = _mm512_loadu_si512(p);
  return _mm512_shuffle_epi8(bytes, _mm512_maskz_broadcast_i32x4(0xFFFF, byte_reversal()));
}

ZELT_CLMUL_512 inline __m512i constants_512(const FoldConstants* k) {
  return _mm512_set_epi64(static_cast<long long>(k[3].high), static_cast<long long>(k[3].low),
                          static_cast<long long>(k[2].high), static_cast<long long>(k[2].low),
                          static_cast<long long>(k[1].high), static_cast<long long>(k[1].low),
                          static_cast<long long>(k[0].high), static_cast<long long>(k[0].low));
}

ZELT_CLMUL_512 inline __m512i fold_512(__m512i v, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(v, k, 0x00),
                          _mm512_clmulepi64_epi128(v, k, 0x11));
}

ZELT_CLMUL_512 std::uint16_t update_512(const CrcBlockTable& blocks, std::uint16_t reg,
                                        const std::uint8_t* p, std::size_t n) {
  if (n < 16 * 16) return update_256(blocks, reg, p, n);
  __m512i r[4];
  for (int j = 0; j < 4; ++j) r[j] = load_lanes_512(p + 64 * j);
  r[0] = _mm512_xor_si512(r[0], _mm512_inserti32x4(_mm512_setzero_si512(), start_term(reg), 0));
  p += 16 * 16;
  n -= 16 * 16;
  const FoldConstants steps[4] = {kBy16Lanes, kBy16Lanes, kBy16Lanes, kBy16Lanes};
  const __m512i step = constants_512(steps);
  for (; n >= 16 * 16; p += 16 * 16, n -= 16 * 16) {
    for (int j = 0; j < 4; ++j)
      r[j] = _mm512_xor_si512(fold_512(r[j], step), load_lanes_512(p + 64 * j));
  }
  __m512i sum = _mm512_setzero_si512();
  for (int j = 0; j < 4; ++j) {
    // Lane 4j + i is 15 - 4j - i lanes before the last.
    const FoldConstants k[4] = {kLanes.by[15 - 4 * j], kLanes.by[14 - 4 * j], kLanes.by[13 - 4 * j],
                                kLanes.by[12 - 4 * j]};
    sum = _mm512_xor_si512(sum, fold_512(r[j], constants_512(k)));
  }
  __m128i v = _mm512_maskz_extracti32x4_epi32(0xF, sum, 0);
  v = _mm_xor_si128(v, _mm512_maskz_extracti32x4_epi32(0xF, sum, 1));
  v = _mm_xor_si128(v, _mm512_maskz_extracti32x4_epi32(0xF, sum, 2));
  v = _mm_xor_si128(v, _mm512_maskz_extracti32x4_epi32(0xF, sum, 3));
  return finish(blocks, v, p, n);
}

}  // namespace

bool crc16_cpu_has_clmul_128() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
         __builtin_cpu_supports("sse4.1");
}

bool crc16_cpu_has_clmul_256() {
  // The compiler's check of AVX2 includes the operating system's saving of
  // the wide registers.
  return crc16_cpu_has_clmul_128() && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("vpclmulqdq");
}

bool crc16_cpu_has_clmul_512() {
  return crc16_cpu_has_clmul_256() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw");
}

std::uint16_t crc16_update_clmul_128(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n) {
  return update_128(blocks, reg, data, n);
}

std::uint16_t crc16_update_clmul_256(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n) {
  return update_256(blocks, reg, data, n);
}

std::uint16_t crc16_update_clmul_512(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n) {
  return update_512(blocks, reg, data, n);
}

}  // namespace zelt

#endif
