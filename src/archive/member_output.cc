#include "archive/member_output.h"

#include "archive/arc_crc16.h"

namespace {

// The size of the pieces handed to the sink.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

MemberOutput::MemberOutput(MemberSink& sink, std::uint64_t limit)
    : sink_(sink), limit_(limit), buffer_(kPieceBytes) {}

bool MemberOutput::put(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!put(bytes[i])) return false;
  }
  return true;
}

bool MemberOutput::flush() {
  if (failure_ != ArchiveErrorCode::NONE) return false;
  if (fill_ == 0) return true;
  crc_ = arc_crc16(crc_, buffer_.data(), fill_);
  if (!sink_.write(buffer_.data(), fill_)) return fail(ArchiveErrorCode::WRITE_FAILED);
  fill_ = 0;
  return true;
}

bool MemberOutput::fail(ArchiveErrorCode code) {
  if (failure_ == ArchiveErrorCode::NONE) failure_ = code;
  return false;
}
