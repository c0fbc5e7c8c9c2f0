#include "crc/crc16_engine.h"

#include <atomic>

#include "crc/crc16_clmul.h"
#include "crc/crc16_pmull.h"

namespace zelt {

namespace {

// What the processor can run, looked up once.
struct EngineSupport {
  bool clmul_128 = false;
  bool clmul_256 = false;
  bool clmul_512 = false;
  bool pmull_128 = false;
};

const EngineSupport& support() {
  static const EngineSupport found = [] {
    EngineSupport s;
#ifdef ZELT_HAVE_CLMUL
    s.clmul_128 = crc16_cpu_has_clmul_128();
    s.clmul_256 = crc16_cpu_has_clmul_256();
    s.clmul_512 = crc16_cpu_has_clmul_512();
#endif
#ifdef ZELT_HAVE_PMULL
    s.pmull_128 = crc16_cpu_has_pmull();
#endif
    return s;
  }();
  return found;
}

// The engine chosen by crc16_use_engine; -1 while none was.
std::atomic<int> g_chosen{-1};

}  // namespace

const char* crc16_engine_name(CrcEngine engine) {
  switch (engine) {
    case CrcEngine::SLICE_BY_16:
      return "slice-by-16";
    case CrcEngine::CLMUL_128:
      return "pclmulqdq";
    case CrcEngine::CLMUL_256:
      return "vpclmulqdq-avx2";
    case CrcEngine::CLMUL_512:
      return "vpclmulqdq-avx512";
    case CrcEngine::PMULL_128:
      return "pmull";
  }
  return "?";
}

bool crc16_engine_available(CrcEngine engine) {
  switch (engine) {
    case CrcEngine::SLICE_BY_16:
      return true;
    case CrcEngine::CLMUL_128:
      return support().clmul_128;
    case CrcEngine::CLMUL_256:
      return support().clmul_256;
    case CrcEngine::CLMUL_512:
      return support().clmul_512;
    case CrcEngine::PMULL_128:
      return support().pmull_128;
  }
  return false;
}

CrcEngine crc16_best_engine() {
  static const CrcEngine best = [] {
    CrcEngine found = CrcEngine::SLICE_BY_16;
    for (CrcEngine e : kCrcEngines) {
      if (crc16_engine_available(e)) found = e;
    }
    return found;
  }();
  return best;
}

std::uint16_t crc16_update_with(CrcEngine engine, const CrcBlockTable& blocks, std::uint16_t reg,
                                const std::uint8_t* data, std::size_t n) {
  if (!crc16_engine_available(engine)) engine = CrcEngine::SLICE_BY_16;
  switch (engine) {
#ifdef ZELT_HAVE_CLMUL
    case CrcEngine::CLMUL_128:
      return crc16_update_clmul_128(blocks, reg, data, n);
    case CrcEngine::CLMUL_256:
      return crc16_update_clmul_256(blocks, reg, data, n);
    case CrcEngine::CLMUL_512:
      return crc16_update_clmul_512(blocks, reg, data, n);
#endif
#ifdef ZELT_HAVE_PMULL
    case CrcEngine::PMULL_128:
      return crc16_update_pmull(blocks, reg, data, n);
#endif
    default:
      return crc16_update_block(blocks, reg, data, n);
  }
}

CrcEngine crc16_engine_in_use() {
  int chosen = g_chosen.load(std::memory_order_relaxed);
  return chosen < 0 ? crc16_best_engine() : static_cast<CrcEngine>(chosen);
}

bool crc16_use_engine(CrcEngine engine) {
  if (!crc16_engine_available(engine)) return false;
  g_chosen.store(static_cast<int>(engine), std::memory_order_relaxed);
  return true;
}

std::uint16_t crc16_update_fast(const CrcBlockTable& blocks, std::uint16_t reg,
                                const std::uint8_t* data, std::size_t n) {
  return crc16_update_with(crc16_engine_in_use(), blocks, reg, data, n);
}

}  // namespace zelt
