#include "archive/member_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/arc_crc16.h"
#include "archive/archive_test_support.h"
#include "testing/byte_sink.h"

namespace zelt {

namespace {

using archive_test::CountingSink;
using archive_test::heap;

// Bytes 0, 1, 2, ... 255, 0, 1, ...: a piece of any length differs from its
// neighbours.
std::vector<std::uint8_t> sequence(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

// A sink that keeps every piece apart, with where it came from.
class PieceSink : public MemberSink {
 public:
  std::vector<std::uint8_t> bytes;
  std::vector<const std::uint8_t*> sources;
  bool write(const std::uint8_t* data, std::size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    sources.push_back(data);
    return true;
  }
};

TEST(MemberOutput, PassesEveryByteInOrderWithItsCrc) {
  // Past one piece of the buffer, so that the bytes reach the sink in parts;
  // single bytes, and pieces smaller than, equal to and larger than the
  // buffer, meeting it empty and part full.
  const std::vector<std::uint8_t> data = sequence(600 * 1024 + 7);
  for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{65535},
                            std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
    for (MemberOutput::Crc kind : {MemberOutput::Crc::ARC_CRC16, MemberOutput::Crc::NONE}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      ByteSink sink;
      MemberOutput out(sink, kMaxMemberBytes, heap(), kind);
      EXPECT_TRUE(out.put(data.data(), 1000));
      for (std::size_t i = 1000; i < data.size(); i += piece) {
        const std::size_t n = std::min(piece, data.size() - i);
        ASSERT_TRUE(n == 1 ? out.put(data[i]) : out.put(data.data() + i, n));
      }
      ASSERT_TRUE(out.finish());
      EXPECT_TRUE(sink.bytes == data);
      EXPECT_EQ(out.count(), data.size());
      // The CRC-16 is kept for an ARC member only.
      EXPECT_EQ(out.crc(),
                kind == MemberOutput::Crc::ARC_CRC16 ? arc_crc16(0, data.data(), data.size()) : 0);
      EXPECT_EQ(out.failure(), ArchiveErrorCode::NONE);
    }
  }
}

TEST(MemberOutput, APieceOfABuffersSizeGoesToTheSinkWithoutACopy) {
  const std::vector<std::uint8_t> data = sequence(3 * 65536);
  PieceSink sink;
  MemberOutput out(sink, kMaxMemberBytes, heap());
  ASSERT_TRUE(out.put(data.data(), data.size()));
  ASSERT_TRUE(out.finish());
  ASSERT_EQ(sink.sources.size(), 1u);
  EXPECT_EQ(sink.sources[0], data.data());
  EXPECT_TRUE(sink.bytes == data);
  // Behind a part-full buffer the piece first fills it up; the rest then
  // meets an empty buffer and goes as it is.
  PieceSink behind;
  MemberOutput later(behind, kMaxMemberBytes, heap());
  ASSERT_TRUE(later.put(data.data(), 10));
  ASSERT_TRUE(later.put(data.data() + 10, data.size() - 10));
  ASSERT_TRUE(later.finish());
  EXPECT_TRUE(behind.bytes == data);
  ASSERT_EQ(behind.sources.size(), 2u);
  EXPECT_EQ(behind.sources[1], data.data() + 65536);
}

TEST(MemberOutput, RefusesTheFirstByteBeyondTheLimit) {
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{65536},
                              std::uint64_t{65537}, std::uint64_t{300000}}) {
    CountingSink sink;
    MemberOutput out(sink, limit, heap());
    const std::vector<std::uint8_t> data = sequence(static_cast<std::size_t>(limit));
    EXPECT_TRUE(out.put(data.data(), data.size())) << limit;
    EXPECT_FALSE(out.put(0x41)) << limit;
    EXPECT_EQ(out.failure(), ArchiveErrorCode::TOO_BIG);
    EXPECT_FALSE(out.put(0x41));
    EXPECT_FALSE(out.finish());
    EXPECT_LE(sink.received, limit);
    EXPECT_EQ(out.count(), limit);
  }
  // A piece that crosses the limit: the bytes up to it are taken, the call
  // fails, and nothing beyond reaches the sink.
  for (std::uint64_t limit : {std::uint64_t{10}, std::uint64_t{65536}, std::uint64_t{100000}}) {
    ByteSink sink;
    MemberOutput out(sink, limit, heap());
    const std::vector<std::uint8_t> data = sequence(static_cast<std::size_t>(limit) + 70000);
    EXPECT_FALSE(out.put(data.data(), data.size())) << limit;
    EXPECT_EQ(out.failure(), ArchiveErrorCode::TOO_BIG);
    EXPECT_FALSE(out.put(0x41));
    EXPECT_FALSE(out.finish());
    EXPECT_LE(sink.bytes.size(), limit);
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), data.begin()));
    EXPECT_EQ(out.count(), limit);
  }
}

TEST(MemberOutput, StopsWhenTheSinkRefuses) {
  CountingSink sink(65536);
  MemberOutput out(sink, kMaxMemberBytes, heap());
  const std::vector<std::uint8_t> data = sequence(3 * 65536);
  // In pieces of 1000: the first full buffer is taken, the second refused.
  bool taken = true;
  for (std::size_t i = 0; i < data.size() && taken; i += 1000) {
    taken = out.put(data.data() + i, std::min<std::size_t>(1000, data.size() - i));
  }
  EXPECT_FALSE(taken);
  EXPECT_EQ(out.failure(), ArchiveErrorCode::WRITE_FAILED);
  EXPECT_EQ(sink.received, 65536u);
  EXPECT_FALSE(out.put(0));
}

}  // namespace

}  // namespace zelt
