#include "platform/memory_file.h"

#include <algorithm>
#include <cstring>

long MemoryFile::read(void* buffer, std::size_t n) {
  if (closed || fail_reads) return -1;
  if (position >= data.size()) return 0;
  std::size_t take = std::min(n, data.size() - position);
  std::memcpy(buffer, data.data() + position, take);
  position += take;
  return static_cast<long>(take);
}

long MemoryFile::write(const void* bytes, std::size_t n) {
  if (closed) return -1;
  std::size_t take = n;
  if (write_budget >= 0) {
    take = std::min(n, static_cast<std::size_t>(write_budget));
    write_budget -= static_cast<long>(take);
    if (take == 0 && n > 0) return -1;
  }
  if (position > data.size()) data.resize(position, '\0');
  if (position + take > data.size()) data.resize(position + take);
  std::memcpy(data.data() + position, bytes, take);
  position += take;
  return static_cast<long>(take);
}

bool MemoryFile::seek_from_start(std::int64_t offset) {
  if (closed || offset < 0) return false;
  position = static_cast<std::size_t>(offset);
  return true;
}

bool MemoryFile::seek_from_end(std::int64_t offset) {
  if (closed) return false;
  std::int64_t target = static_cast<std::int64_t>(data.size()) + offset;
  if (target < 0) return false;
  position = static_cast<std::size_t>(target);
  return true;
}

bool MemoryFile::at_eof() { return position >= data.size(); }

NewFile::Commit MemoryFile::commit() {
  closed = true;
  committed = commit_result == Commit::DONE;
  return commit_result;
}
