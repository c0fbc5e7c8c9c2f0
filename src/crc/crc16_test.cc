#include "crc/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/reference_crc.h"

namespace {

std::uint16_t crc_of(const std::string& bytes) {
  std::uint16_t reg = 0;
  for (unsigned char b : bytes) reg = crc16_update(reg, b);
  return crc16_finish(reg);
}

TEST(Crc16, KnownValues) {
  crc16_build_table();
  EXPECT_EQ(crc_of(""), 0);
  EXPECT_EQ(crc_of("123456789"), 0x31C3);
  EXPECT_EQ(crc16_table().entry[0], 0);
  EXPECT_EQ(crc16_table().entry[1], 0x1021);
  // The last entry, all eight steps reducing: checked against the bitwise
  // reference (0xFF followed by two zero bytes).
  EXPECT_EQ(crc16_table().entry[255], reference_crc("\xff"));
}

TEST(Crc16, MatchesTheBitwiseReference) {
  crc16_build_table();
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
  crc16_build_table();
  // A byte of 0x80 or above enters only the low byte of the register.
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(crc16_update(0x1200, static_cast<std::uint8_t>(b)), crc16_table().entry[0x12] ^ b)
        << b;
  }
  EXPECT_EQ(crc16_update(0, 0xFF), 0x00FF);
}

TEST(Crc16, BuildingTwiceGivesTheSameTable) {
  crc16_build_table();
  CrcTable once = crc16_table();
  crc16_build_table();
  crc16_build_table();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(crc16_table().entry[i], once.entry[i]) << i;
  EXPECT_EQ(crc_of("123456789"), 0x31C3);
}

TEST(Crc16, BlockRoutineGivesTheByteRegister) {
  crc16_build_table();
  CrcBlockTable blocks;
  crc16_build_block_table(crc16_table(), blocks);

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
  crc16_build_table();
  CrcBlockTable blocks;
  crc16_build_block_table(crc16_table(), blocks);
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
