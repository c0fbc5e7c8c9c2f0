// The block CRC on carry-less multiplication for arm processors that have
// PMULL (the 64-bit polynomial multiply of the Armv8 cryptographic
// extension): arm64 (AArch64) and armhf (AArch32 on an Armv8 processor).
// The rest of the program is built for the plain architecture (armhf:
// Armv7 with VFPv3); only the routine below is compiled for the extension,
// so it may run only where crc16_cpu_has_pmull says so (crc16_engine.h
// makes the choice).  The Raspberry Pi 5 has it; the Pi 4 and older do not.
//
// The routine has the contract of crc16_update_block: it feeds `n` bytes to
// `reg` and returns the same register, for every length and alignment, with
// the constants of crc16_fold.h.  Lengths under one 16-byte piece, and the
// last bytes that fill none, go to the table routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crc/crc16.h"

namespace zelt {

#if defined(__linux__) && (defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP)))
#define ZELT_HAVE_PMULL 1

// True when the processor has PMULL (and, on AArch32, the Armv8 NEON it
// works on), as the kernel tells in the auxiliary vector (AT_HWCAP on arm64,
// AT_HWCAP2 on armhf).
bool crc16_cpu_has_pmull();

// Eight lanes of 16 bytes folded side by side (128 bytes a step).
std::uint16_t crc16_update_pmull(const CrcBlockTable& blocks, std::uint16_t reg,
                                 const std::uint8_t* data, std::size_t n);
#endif

}  // namespace zelt
