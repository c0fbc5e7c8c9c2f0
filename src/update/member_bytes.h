// The sink an archived member is unpacked into when the pass reads it from
// memory: every byte kept, with room for the size the archive declares taken
// at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_types.h"

class MemberBytes : public MemberSink {
 public:
  // Reserves the size `member` declares, up to kMaxMemberBytes (which fits a
  // size_t also on 32-bit machines); nothing when the size is not known.
  explicit MemberBytes(const ArchiveMember& member) {
    if (member.size_known) {
      bytes.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(member.size, kMaxMemberBytes)));
    }
  }

  // Appends the bytes.  Never refuses: the extraction's limit bounds them.
  bool write(const std::uint8_t* data, std::size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }

  std::vector<std::uint8_t> bytes;  // everything written so far
};
