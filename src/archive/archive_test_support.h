// Helpers of the archive reader's tests: the fixtures in src/archive/testdata/
// (made by real archivers, see make_fixtures.sh) read into memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory_resource>
#include <string>
#include <vector>

#include "archive/archive_types.h"

namespace zelt {

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

// The plain heap, for the tests whose memory never fails.
inline std::pmr::memory_resource& heap() { return *std::pmr::new_delete_resource(); }

// The bytes of src/archive/testdata/<name>; empty when it cannot be read.
inline Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(ZELT_SOURCE_DIR) + "/src/archive/testdata/" + name,
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The offset of the first occurrence of `needle` in `hay`, or hay.size().
inline std::size_t find(const Bytes& hay, const Bytes& needle) {
  if (needle.empty() || needle.size() > hay.size()) return hay.size();
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<long>(i))) return i;
  }
  return hay.size();
}

// A sink that counts what it was given and can refuse after a budget.
class CountingSink : public MemberSink {
 public:
  explicit CountingSink(std::uint64_t budget = UINT64_MAX) : budget_(budget) {}
  std::uint64_t received = 0;

  bool write(const std::uint8_t*, std::size_t n) override {
    if (received + n > budget_) return false;
    received += n;
    return true;
  }

 private:
  std::uint64_t budget_;
};

}  // namespace archive_test

}  // namespace zelt
