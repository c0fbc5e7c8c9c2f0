#include "platform/memory_file.h"

#include <algorithm>
#include <cstring>

namespace zelt {

MemoryFile::MemoryFile(std::shared_ptr<const ByteBuffer> bytes) : bytes_(std::move(bytes)) {}

long MemoryFile::read(void* buffer, std::size_t n) {
  if (!bytes_) {
    failure_ = "closed";
    return -1;
  }
  if (pos_ >= bytes_->size()) return 0;
  const std::size_t take = std::min(n, bytes_->size() - pos_);
  std::memcpy(buffer, bytes_->data() + pos_, take);
  pos_ += take;
  return static_cast<long>(take);
}

long MemoryFile::write(const void*, std::size_t) {
  failure_ = "read-only";
  return -1;
}

bool MemoryFile::seek_from_start(std::int64_t offset) {
  if (!bytes_ || offset < 0) return false;
  pos_ = static_cast<std::size_t>(offset);
  return true;
}

bool MemoryFile::seek_from_end(std::int64_t offset) {
  if (!bytes_ || offset > 0) return false;
  const std::int64_t target = static_cast<std::int64_t>(bytes_->size()) + offset;
  if (target < 0) return false;
  pos_ = static_cast<std::size_t>(target);
  return true;
}

bool MemoryFile::at_eof() { return !bytes_ || pos_ >= bytes_->size(); }

std::int64_t MemoryFile::size() { return bytes_ ? static_cast<std::int64_t>(bytes_->size()) : -1; }

void MemoryFile::close() { bytes_.reset(); }

}  // namespace zelt
