#include "crc/crc16_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crc/crc16_fold.h"
#include "crc/verify.h"
#include "testing/reference_crc.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

std::vector<CrcEngine> runnable_engines() {
  std::vector<CrcEngine> out;
  for (CrcEngine e : kCrcEngines) {
    if (crc16_engine_available(e)) out.push_back(e);
  }
  return out;
}

// Puts the engine of the program back when a test that chose one ends.
struct EngineChoice {
  ~EngineChoice() { crc16_use_engine(crc16_best_engine()); }
};

TEST(Crc16Fold, PowersOfXAreTheBitwiseCrcOfAOneBit) {
  // The bitwise CRC of the byte 0x01 and m zero bytes is x^(8m + 16) mod P.
  for (unsigned m = 0; m <= 300; ++m) {
    std::string message(1 + m, '\0');
    message[0] = '\x01';
    ASSERT_EQ(crc16_x_power(8 * m + 16), reference_crc(message)) << "x^" << 8 * m + 16;
  }
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(crc16_x_power(k), 1u << k) << "x^" << k;
  // One further step reduces: x^16 = x^12 + x^5 + 1.
  EXPECT_EQ(crc16_x_power(16), 0x1021);
  const FoldConstants by_lane = crc16_fold_by(128);
  EXPECT_EQ(by_lane.low, crc16_x_power(128));
  EXPECT_EQ(by_lane.high, crc16_x_power(192));
}

TEST(Crc16Fold, BarrettQuotientDividesXTo64) {
  // floor(x^64 / P) by the bitwise CRC: x^64 = quotient * P + x^64 mod P.
  const std::uint64_t q = crc16_barrett_quotient();
  EXPECT_EQ(q >> 48, 1u);
  std::string one_then_six_zeros("\x01\0\0\0\0\0\0", 7);  // x^48, then x^16 more in the CRC
  EXPECT_EQ(crc16_carryless_product(q, kCrcPolynomialFull), reference_crc(one_then_six_zeros));
}

TEST(Crc16Engine, EveryEngineGivesTheBitwiseCrcForEveryLengthAndAlignment) {
  const CrcBlockTable& blocks = kCrcBlockTable;

  std::mt19937 random(20261222);
  std::vector<std::uint8_t> data(40000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  // The bitwise CRC of every prefix, in one pass: the bitwise register after
  // k bytes is the CRC of those k bytes.
  std::vector<std::uint16_t> prefix_crc(data.size() + 1);
  std::uint16_t crc = 0;
  for (std::size_t k = 0; k < data.size(); ++k) {
    prefix_crc[k] = crc;
    crc = static_cast<std::uint16_t>(crc ^ data[k] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  prefix_crc[data.size()] = crc;

  // Every length through several steps of the widest registers (256 bytes),
  // then longer runs, the verification's block among them.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 800; ++n) lengths.push_back(n);
  for (std::size_t n : {1023u, 1024u, 1025u, 4095u, 32766u, 32767u, 40000u}) lengths.push_back(n);

  for (CrcEngine engine : runnable_engines()) {
    SCOPED_TRACE(crc16_engine_name(engine));
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (std::size_t n : lengths) {
        if (offset >= 8 && n > 1025) continue;  // the long runs at a few alignments
        // The bytes end where their allocation ends, so that a read beyond
        // them shows under AddressSanitizer.
        std::vector<std::uint8_t> buffer(offset + n);
        std::copy(data.begin(), data.begin() + static_cast<long>(n), buffer.begin() + offset);
        const std::uint8_t* p = buffer.data() + offset;
        const std::uint16_t whole = crc16_update_with(engine, blocks, 0, p, n);
        ASSERT_EQ(crc16_finish(whole), prefix_crc[n]) << "offset " << offset << " length " << n;
        // Split in two, the second part from the register of the first: a
        // start register of every kind, and the other alignments.
        const std::size_t cut = (n * 7 + offset * 13) % (n + 1);
        const std::uint16_t first = crc16_update_with(engine, blocks, 0, p, cut);
        const std::uint16_t both = crc16_update_with(engine, blocks, first, p + cut, n - cut);
        ASSERT_EQ(both, whole) << "offset " << offset << " length " << n << " cut " << cut;
      }
    }
  }
}

TEST(Crc16Engine, EveryEngineMatchesTheTableRoutineFromAnyRegister) {
  const CrcBlockTable& blocks = kCrcBlockTable;
  std::mt19937 random(99);
  std::vector<std::uint8_t> data(3000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  const std::vector<std::uint16_t> starts = {0x0000, 0x0001, 0x8000, 0xFFFF, 0x1021, 0x31C3};
  for (CrcEngine engine : runnable_engines()) {
    SCOPED_TRACE(crc16_engine_name(engine));
    for (std::uint16_t start : starts) {
      for (std::size_t n : {15u, 16u, 127u, 128u, 255u, 256u, 257u, 2999u}) {
        EXPECT_EQ(crc16_update_with(engine, blocks, start, data.data() + 1, n),
                  crc16_update_block(blocks, start, data.data() + 1, n))
            << "start " << start << " length " << n;
      }
    }
  }
  // All zero bytes and all one bytes: lanes whose products vanish or fill
  // every bit.
  for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    std::vector<std::uint8_t> same(1000, fill);
    for (CrcEngine engine : runnable_engines()) {
      EXPECT_EQ(crc16_update_with(engine, blocks, 0xFFFF, same.data(), same.size()),
                crc16_update_block(blocks, 0xFFFF, same.data(), same.size()))
          << crc16_engine_name(engine) << " fill " << int{fill};
    }
  }
}

// The processor's features as Linux lists them in /proc/cpuinfo, on the
// first line that starts with `key` ("flags" on x86, "Features" on arm);
// empty where there is none (an emulator shows the host's file).
std::set<std::string> cpu_features(const char* key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    return flags;
  }
  return {};
}

TEST(Crc16Engine, EnginesAreFoundAsTheProcessorListsItsInstructions) {
  EXPECT_TRUE(crc16_engine_available(crc16_best_engine()));
  for (CrcEngine e : kCrcEngines) {
    if (static_cast<int>(e) > static_cast<int>(crc16_best_engine())) {
      EXPECT_FALSE(crc16_engine_available(e)) << crc16_engine_name(e);
    }
  }
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__) || defined(__arm__))
#if defined(__x86_64__)
  constexpr bool x86 = true;
#else
  constexpr bool x86 = false;
#endif
  const std::set<std::string> f = cpu_features(x86 ? "flags" : "Features");
  auto has = [&](const char* flag) { return f.count(flag) != 0; };
  // A processor runs the engines of its own family only.
  const CrcEngine other_family[] = {x86 ? CrcEngine::PMULL_128 : CrcEngine::CLMUL_128,
                                    x86 ? CrcEngine::PMULL_128 : CrcEngine::CLMUL_256,
                                    x86 ? CrcEngine::PMULL_128 : CrcEngine::CLMUL_512};
  for (CrcEngine e : other_family) {
    EXPECT_FALSE(crc16_engine_available(e)) << crc16_engine_name(e);
  }
  if (f.empty()) GTEST_SKIP() << "/proc/cpuinfo lists no features of this processor";
  if (x86) {
    EXPECT_EQ(crc16_engine_available(CrcEngine::CLMUL_128),
              has("pclmulqdq") && has("ssse3") && has("sse4_1"));
    EXPECT_EQ(crc16_engine_available(CrcEngine::CLMUL_256),
              has("pclmulqdq") && has("vpclmulqdq") && has("avx2"));
    EXPECT_EQ(crc16_engine_available(CrcEngine::CLMUL_512),
              has("vpclmulqdq") && has("avx2") && has("avx512f") && has("avx512bw"));
  } else {
    EXPECT_EQ(crc16_engine_available(CrcEngine::PMULL_128), has("pmull"));
  }
#else
  EXPECT_EQ(crc16_best_engine(), CrcEngine::SLICE_BY_16);
#endif
}

TEST(Crc16Engine, UseEngineChoosesOnlyWhatTheProcessorRuns) {
  EngineChoice restore;
  EXPECT_EQ(crc16_engine_in_use(), crc16_best_engine());
  for (CrcEngine e : kCrcEngines) {
    const CrcEngine before = crc16_engine_in_use();
    if (crc16_engine_available(e)) {
      EXPECT_TRUE(crc16_use_engine(e));
      EXPECT_EQ(crc16_engine_in_use(), e);
    } else {
      EXPECT_FALSE(crc16_use_engine(e)) << crc16_engine_name(e);
      EXPECT_EQ(crc16_engine_in_use(), before);
    }
  }
  EXPECT_TRUE(crc16_use_engine(CrcEngine::SLICE_BY_16));
  EXPECT_EQ(crc16_engine_in_use(), CrcEngine::SLICE_BY_16);
}

TEST(Crc16Engine, VerificationGivesTheSameOutcomeOnEveryEngine) {
  EngineChoice restore;
  // A body of several verification blocks, one at a time right and wrong.
  std::mt19937 random(5);
  std::string body;
  while (body.size() < 3 * kCrcBlockSize + 1000) {
    body += "," + std::to_string(random() % 1000) + ",Some_BBS,Town,Sysop,-Unpublished-,300,CM\r\n";
  }
  const std::uint16_t crc = reference_crc(body);
  char header[80];
  std::snprintf(header, sizeof header, ";A Test Nodelist -- Day number 002 : %05u\r\n", crc);
  const std::string good = header + body + "\x1a";
  std::string bad = good;
  bad[kCrcBlockSize + 5] ^= 0x40;  // one bit in the second block
  const std::uint16_t bad_crc = reference_crc(
      bad.substr(std::string(header).size(), bad.size() - std::string(header).size() - 1));
  ASSERT_NE(bad_crc, crc);

  for (CrcEngine engine : runnable_engines()) {
    SCOPED_TRACE(crc16_engine_name(engine));
    ASSERT_TRUE(crc16_use_engine(engine));
    TestRun right;
    right.disk.add("NODELIST.002", good);
    EXPECT_FALSE(exit_code_of([&] { verify_new_nodelist(right.run, "NODELIST.002"); }));
    EXPECT_EQ(right.disk.bytes("NODELIST.002"), good);

    TestRun wrong;
    wrong.disk.add("NODELIST.002", bad);
    EXPECT_EQ(exit_code_of([&] { verify_new_nodelist(wrong.run, "NODELIST.002"); }),
              EXIT_CRC_FAILURE);
    EXPECT_EQ(wrong.screens.calls_starting("show_crc_values "),
              (std::vector<std::string>{"show_crc_values " + std::to_string(crc) + " " +
                                        std::to_string(bad_crc)}));
  }
}

}  // namespace

}  // namespace zelt
