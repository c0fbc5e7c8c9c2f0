// The block CRC on carry-less multiplication, for x86-64 processors that
// have it: PCLMULQDQ on 128-bit registers, VPCLMULQDQ on 256-bit (AVX2) and
// 512-bit (AVX-512) registers.  The rest of the program is built for plain
// x86-64; these routines alone are compiled for the wider instruction sets,
// so each may run only where its check below says so (crc16_engine.h makes
// the choice).
//
// Each routine has the contract of crc16_update_block: it feeds `n` bytes to
// `reg` and returns the same register, for every length and alignment.
// Lengths too short for its registers go to the next narrower routine, and
// the last bytes that fill no 16-byte piece to the table routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc16.h"

namespace zelt {

#if defined(__x86_64__)
#define ZELT_HAVE_CLMUL 1

// True when the processor has PCLMULQDQ (with SSSE3 and SSE4.1).
bool crc16_cpu_has_clmul_128();
// True when the processor has VPCLMULQDQ and AVX2, and the operating system
// saves the 256-bit registers.
bool crc16_cpu_has_clmul_256();
// True when the processor has VPCLMULQDQ, AVX-512 F and BW, and the
// operating system saves the 512-bit registers.
bool crc16_cpu_has_clmul_512();

// Eight 128-bit lanes of 16 bytes folded side by side (128 bytes a step).
std::uint16_t crc16_update_clmul_128(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n);
// Four 256-bit registers, two lanes each (128 bytes a step).
std::uint16_t crc16_update_clmul_256(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n);
// Four 512-bit registers, four lanes each (256 bytes a step).
std::uint16_t crc16_update_clmul_512(const CrcBlockTable& blocks, std::uint16_t reg,
                                     const std::uint8_t* data, std::size_t n);
#endif

}  // namespace zelt
