// A MemberSink for tests that keeps every byte it is given and never refuses,
// so that a test can compare what an extraction wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_types.h"

namespace zelt {

class ByteSink : public MemberSink {
 public:
  std::vector<std::uint8_t> bytes;  // everything written so far

  // Appends the bytes.
  bool write(const std::uint8_t* data, std::size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
};

}  // namespace zelt
