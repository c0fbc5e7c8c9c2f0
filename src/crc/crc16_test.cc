#include "crc/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/reference_crc.h"

namespace zelt {

namespace {

std::uint16_t crc_of(const std::string& bytes) {
  std::uint16_t reg = 0;
  for (unsigned char b : bytes) reg = crc16_update(reg, b);
  return crc16_finish(reg);
}

// The tables are there when the program is compiled.
static_assert(kCrcTable.entry[1] == 0x1021);
static_assert(kCrcBlockTable.slice[0][255] == 0x1EF0);

TEST(Crc16, KnownValues) {
  EXPECT_EQ(crc_of(""), 0);
  EXPECT_EQ(crc_of("123456789"), 0x31C3);
  struct Entry {
    int index;
    std::uint16_t value;
  };
  // Entries of the published CRC-16/XMODEM table; 0xFF needs all eight
  // reducing steps.
  for (Entry e : {Entry{0, 0x0000}, Entry{1, 0x1021}, Entry{2, 0x2042}, Entry{0x12, 0x3273},
                  Entry{0x80, 0x9188}, Entry{0xFF, 0x1EF0}}) {
    EXPECT_EQ(kCrcTable.entry[e.index], e.value) << e.index;
  }
}

TEST(Crc16, EveryEntryIsTheCrcOfItsByte) {
  // From a zero register a byte b is reduced through entry b alone: the
  // entry is the bitwise CRC of that one byte.
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(kCrcTable.entry[b], reference_crc(std::string(1, static_cast<char>(b)))) << b;
  }
}

TEST(Crc16, MatchesTheBitwiseReference) {
  const std::vector<std::string> messages = {
      "A",
      "\x80",
      "\xff",
      "\xff\xff\xff",
      std::string("\0\0\0", 3),
      "; body line with high bytes \xc3\xb1\x9a\xfe\r\n",
  };
  for (const std::string& m : messages) EXPECT_EQ(crc_of(m), reference_crc(m)) << m;
}

TEST(Crc16, HighBytesAreNotSignExtended) {
  // A byte of 0x80 or above enters only the low byte of the register:
  // entry 0x12 is 0x3273.
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(crc16_update(0x1200, static_cast<std::uint8_t>(b)), 0x3273 ^ b) << b;
  }
  EXPECT_EQ(crc16_update(0, 0xFF), 0x00FF);
}

TEST(Crc16, BlockRoutineGivesTheByteRegister) {
  const CrcBlockTable& blocks = kCrcBlockTable;

  std::mt19937 random(20261222);
  std::vector<std::uint8_t> data(5000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());

  // Every length around the 16-byte step, then longer runs; odd offsets and
  // non-zero start registers.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (std::size_t n : {127u, 128u, 129u, 1000u, 4095u, 4097u}) lengths.push_back(n);
  for (std::size_t offset : {0u, 1u, 3u, 7u, 13u, 33u}) {
    for (std::size_t n : lengths) {
      if (offset + n > data.size()) continue;
      std::uint16_t start = static_cast<std::uint16_t>(random());
      std::uint16_t expected = start;
      for (std::size_t i = 0; i < n; ++i) expected = crc16_update(expected, data[offset + i]);
      EXPECT_EQ(crc16_update_block(blocks, start, data.data() + offset, n), expected)
          << "offset " << offset << " length " << n << " start " << start;
    }
  }
}

TEST(Crc16, BlockRoutineChainsAcrossSplits) {
  const CrcBlockTable& blocks = kCrcBlockTable;
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(3001);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  std::string as_text(data.begin(), data.end());
  std::uint16_t whole = crc16_finish(crc16_update_block(blocks, 0, data.data(), data.size()));
  EXPECT_EQ(whole, reference_crc(as_text));
  for (int trial = 0; trial < 50; ++trial) {
    std::size_t cut = random() % data.size();
    std::uint16_t reg = crc16_update_block(blocks, 0, data.data(), cut);
    reg = crc16_update_block(blocks, reg, data.data() + cut, data.size() - cut);
    EXPECT_EQ(crc16_finish(reg), whole) << "cut at " << cut;
  }
}

}  // namespace

}  // namespace zelt
