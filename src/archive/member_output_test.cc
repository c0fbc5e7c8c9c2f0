#include "archive/member_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/arc_crc16.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::CountingSink;

// Bytes 0, 1, 2, ... 255, 0, 1, ...: a piece of any length differs from its
// neighbours.
std::vector<std::uint8_t> sequence(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

TEST(MemberOutput, PassesEveryByteInOrderWithItsCrc) {
  // Past one piece of the buffer, so that the bytes reach the sink in parts.
  const std::vector<std::uint8_t> data = sequence(200 * 1024 + 7);
  ByteSink sink;
  MemberOutput out(sink, kMaxMemberBytes);
  EXPECT_TRUE(out.put(data.data(), 1000));
  for (std::size_t i = 1000; i < data.size(); ++i) ASSERT_TRUE(out.put(data[i]));
  ASSERT_TRUE(out.finish());
  EXPECT_TRUE(sink.bytes == data);
  EXPECT_EQ(out.count(), data.size());
  EXPECT_EQ(out.crc(), arc_crc16(0, data.data(), data.size()));
  EXPECT_EQ(out.failure(), ArchiveErrorCode::NONE);
}

TEST(MemberOutput, RefusesTheFirstByteBeyondTheLimit) {
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{65536},
                              std::uint64_t{65537}, std::uint64_t{300000}}) {
    CountingSink sink;
    MemberOutput out(sink, limit);
    const std::vector<std::uint8_t> data = sequence(static_cast<std::size_t>(limit));
    EXPECT_TRUE(out.put(data.data(), data.size())) << limit;
    EXPECT_FALSE(out.put(0x41)) << limit;
    EXPECT_EQ(out.failure(), ArchiveErrorCode::TOO_BIG);
    EXPECT_FALSE(out.put(0x41));
    EXPECT_FALSE(out.finish());
    EXPECT_LE(sink.received, limit);
    EXPECT_EQ(out.count(), limit);
  }
}

TEST(MemberOutput, StopsWhenTheSinkRefuses) {
  CountingSink sink(65536);
  MemberOutput out(sink, kMaxMemberBytes);
  const std::vector<std::uint8_t> data = sequence(3 * 65536);
  EXPECT_FALSE(out.put(data.data(), data.size()));
  EXPECT_EQ(out.failure(), ArchiveErrorCode::WRITE_FAILED);
  EXPECT_EQ(sink.received, 65536u);
  EXPECT_FALSE(out.put(0));
}

}  // namespace
