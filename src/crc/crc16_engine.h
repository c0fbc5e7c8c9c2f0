// The choice of block CRC routine: carry-less multiplication where the
// processor has it (x86-64, arm64, armhf), the slice-by-16 table routine
// everywhere else.  Every
// engine gives the register of crc16_update_block for every input; they
// differ only in speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc16.h"

namespace zelt {

// The block routines: the portable one, then those of each processor family
// slowest first (a processor runs those of one family only).
enum class CrcEngine {
  SLICE_BY_16,  // crc16_update_block: any processor
  CLMUL_128,    // PCLMULQDQ, 128-bit registers (x86-64)
  CLMUL_256,    // VPCLMULQDQ with AVX2, 256-bit registers
  CLMUL_512,    // VPCLMULQDQ with AVX-512, 512-bit registers
  PMULL_128,    // PMULL, 128-bit registers (arm64, and armhf on Armv8)
};

// Every engine, in the order above.
inline constexpr CrcEngine kCrcEngines[] = {CrcEngine::SLICE_BY_16, CrcEngine::CLMUL_128,
                                            CrcEngine::CLMUL_256, CrcEngine::CLMUL_512,
                                            CrcEngine::PMULL_128};

// A short name for benchmarks and test messages: "slice-by-16",
// "pclmulqdq", "vpclmulqdq-avx2", "vpclmulqdq-avx512", "pmull".
const char* crc16_engine_name(CrcEngine engine);

// True when this processor can run `engine`; always for SLICE_BY_16.
bool crc16_engine_available(CrcEngine engine);

// The fastest engine this processor can run, found once per process.
CrcEngine crc16_best_engine();

// Feeds `n` bytes to `reg` with `engine` and returns the new register, as
// crc16_update_block does.  An engine this processor cannot run is replaced
// by SLICE_BY_16.
std::uint16_t crc16_update_with(CrcEngine engine, const CrcBlockTable& blocks, std::uint16_t reg,
                                const std::uint8_t* data, std::size_t n);

// The engine crc16_update_fast runs: crc16_best_engine() unless
// crc16_use_engine chose another.
CrcEngine crc16_engine_in_use();

// Makes crc16_update_fast run `engine` from now on.  Tests and benchmarks
// use it to compare the engines (the program itself never calls it).
// Returns false, changing nothing, when this processor cannot run `engine`.
bool crc16_use_engine(CrcEngine engine);

// Feeds `n` bytes to `reg` with the engine in use and returns the new
// register, as crc16_update_block does.
std::uint16_t crc16_update_fast(const CrcBlockTable& blocks, std::uint16_t reg,
                                const std::uint8_t* data, std::size_t n);

}  // namespace zelt
