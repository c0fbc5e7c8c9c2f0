#include "archive/member_output.h"

#include <cstring>

#include "archive/arc_crc16.h"

namespace zelt {

namespace {

// The size of the pieces handed to the sink.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

MemberOutput::MemberOutput(MemberSink& sink, std::uint64_t limit, std::pmr::memory_resource& memory,
                           Crc crc)
    : sink_(sink), limit_(limit), crc_kind_(crc), buffer_(kPieceBytes, &memory) {}

bool MemberOutput::put(const std::uint8_t* bytes, std::size_t n) {
  if (failure_ != ArchiveErrorCode::NONE) return false;
  // What the limit lets through; the rest is refused once that is taken.
  const std::uint64_t room = limit_ - count_;
  const bool too_big = n > room;
  std::size_t take = too_big ? static_cast<std::size_t>(room) : n;
  while (take > 0) {
    if (fill_ == 0 && take >= buffer_.size()) {
      if (!pass(bytes, take)) return false;
      count_ += take;
      break;
    }
    const std::size_t piece = take < buffer_.size() - fill_ ? take : buffer_.size() - fill_;
    std::memcpy(buffer_.data() + fill_, bytes, piece);
    fill_ += piece;
    count_ += piece;
    bytes += piece;
    take -= piece;
    if (fill_ == buffer_.size() && !flush()) return false;
  }
  if (too_big) return fail(ArchiveErrorCode::TOO_BIG);
  return true;
}

bool MemberOutput::flush() {
  if (failure_ != ArchiveErrorCode::NONE) return false;
  if (fill_ == 0) return true;
  if (!pass(buffer_.data(), fill_)) return false;
  fill_ = 0;
  return true;
}

// Hands `n` bytes to the sink, their CRC kept first when asked for.
bool MemberOutput::pass(const std::uint8_t* bytes, std::size_t n) {
  if (crc_kind_ == Crc::ARC_CRC16) crc_ = arc_crc16(crc_, bytes, n);
  if (!sink_.write(bytes, n)) return fail(ArchiveErrorCode::WRITE_FAILED);
  return true;
}

bool MemberOutput::fail(ArchiveErrorCode code) {
  if (failure_ == ArchiveErrorCode::NONE) failure_ = code;
  return false;
}

}  // namespace zelt
