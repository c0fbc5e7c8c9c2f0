// The bounded output of an extraction: collects unpacked bytes, hands them to
// the MemberSink in pieces, keeps the ARC CRC-16 of everything passed when
// asked to (an ARC member's check; the other formats' checks are
// libarchive's), and refuses the first byte beyond the size limit, so that an
// oversized member is stopped while it is being unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "archive/archive_types.h"

namespace zelt {

class MemberOutput {
 public:
  enum class Crc {
    NONE,       // no CRC kept: crc() stays 0
    ARC_CRC16,  // the ARC CRC-16 of every byte passed
  };

  // Output into `sink`, at most `limit` bytes in all, its buffer (64 KiB)
  // taken from `memory`: throws std::bad_alloc when that cannot give it.
  MemberOutput(MemberSink& sink, std::uint64_t limit, std::pmr::memory_resource& memory,
               Crc crc = Crc::NONE);

  // Appends one byte.  Returns false once the output has failed: the limit
  // was reached or the sink refused (failure() says which); every later call
  // fails too and passes nothing on.
  bool put(std::uint8_t byte) {
    if (fill_ == buffer_.size() && !flush()) return false;
    if (count_ >= limit_) return fail(ArchiveErrorCode::TOO_BIG);
    buffer_[fill_++] = byte;
    ++count_;
    return true;
  }

  // Appends `n` bytes, as put on each would, but copied in whole pieces; a
  // piece of at least a buffer's size that meets an empty buffer goes to the
  // sink as it is.  Past the limit, the bytes up to it are accepted and the
  // call fails with TOO_BIG.
  bool put(const std::uint8_t* bytes, std::size_t n);

  // Passes the bytes still held to the sink.  Returns false as put does.
  bool finish() { return flush(); }

  // The number of bytes accepted so far.
  std::uint64_t count() const { return count_; }

  // The ARC CRC-16 of the bytes passed to the sink (all of them after
  // finish), under Crc::ARC_CRC16; 0 otherwise.
  std::uint16_t crc() const { return crc_; }

  // Why the output failed: TOO_BIG or WRITE_FAILED; NONE while it has not.
  ArchiveErrorCode failure() const { return failure_; }

 private:
  bool flush();
  bool pass(const std::uint8_t* bytes, std::size_t n);
  bool fail(ArchiveErrorCode code);

  MemberSink& sink_;
  std::uint64_t limit_;
  Crc crc_kind_;
  std::pmr::vector<std::uint8_t> buffer_;
  std::size_t fill_ = 0;
  std::uint64_t count_ = 0;
  std::uint16_t crc_ = 0;
  ArchiveErrorCode failure_ = ArchiveErrorCode::NONE;
};

}  // namespace zelt
