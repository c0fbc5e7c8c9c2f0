// Fakes for driving verify_new_nodelist in tests: a file system of
// in-memory files and a Run built around it with recording screens.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crc/verify.h"
#include "platform/memory_file.h"
#include "run/exit_codes.h"
#include "run/fake_platform.h"
#include "screen/recording_screens.h"

namespace crc_test {

// A handle onto a MemoryFile that the file system keeps, so that a test can
// look at the bytes after the handle is gone.  Reads after the first
// `reads_before_failure` fail (negative: none fail).
class SharedMemoryHandle : public FileHandle {
 public:
  SharedMemoryHandle(MemoryFile& file, int reads_before_failure, bool writable = true)
      : file_(file), reads_left_(reads_before_failure), writable_(writable) {}
  long read(void* buffer, std::size_t n) override {
    if (reads_left_ == 0) return -1;
    if (reads_left_ > 0) --reads_left_;
    return file_.read(buffer, n);
  }
  long write(const void* data, std::size_t n) override {
    return writable_ ? file_.write(data, n) : -1;
  }
  bool seek_from_start(std::int64_t offset) override { return file_.seek_from_start(offset); }
  bool seek_from_end(std::int64_t offset) override { return file_.seek_from_end(offset); }
  bool at_eof() override { return file_.at_eof(); }
  void close() override { file_.close(); }

 private:
  MemoryFile& file_;
  int reads_left_;
  bool writable_;
};

// In-memory files by path.  A path in `read_only` cannot be opened for
// writing, like a file without write permission; it can still be read.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, MemoryFile> files;
  std::set<std::string> read_only;
  int reads_before_failure = -1;  // for every handle opened
  int close_all_calls = 0;
  int opens = 0;
  int read_opens = 0;  // of those, opens for reading only

  void put(const std::string& path, const std::string& bytes) { files[path] = MemoryFile(bytes); }
  const std::string& bytes(const std::string& path) { return files.at(path).data; }

  std::unique_ptr<FileHandle> open_existing(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end() || read_only.count(path)) return nullptr;
    ++opens;
    it->second.closed = false;
    it->second.position = 0;
    return std::make_unique<SharedMemoryHandle>(it->second, reads_before_failure);
  }
  std::unique_ptr<FileHandle> open_for_reading(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    ++opens;
    ++read_opens;
    it->second.closed = false;
    it->second.position = 0;
    return std::make_unique<SharedMemoryHandle>(it->second, reads_before_failure, false);
  }
  std::unique_ptr<NewFile> create_new(const std::string&) override { return nullptr; }
  bool exists(const std::string& path) override { return files.count(path) != 0; }
  bool remove(const std::string& path) override { return files.erase(path) != 0; }
  std::vector<std::string> find_files(const std::string&) override { return {}; }
  std::uint64_t free_bytes() override { return 0; }
  void close_all() override {
    ++close_all_calls;
    for (auto& entry : files) entry.second.closed = true;
  }
};

// A Run over the fakes.  `allocation_failure_at` is handed to the
// FailingAllocator (0: allocations never fail).
struct VerifyRig {
  explicit VerifyRig(int allocation_failure_at = 0) : memory(allocation_failure_at) {}

  // Runs the verification; the exit code when it ended the run, nothing when
  // it returned.
  std::optional<ExitCode> verify(const std::string& path) {
    try {
      verify_new_nodelist(run, path);
    } catch (const ProcessEnd& end) {
      return end.code;
    }
    return std::nullopt;
  }

  MemoryFileSystem files;
  FakeClock clock;
  FakeProgramRunner programs;
  FailingAllocator memory;
  RecordingScreens screens;
  Run run{Platform{files, clock, programs, memory}, screens};
};

// CRC-16/XMODEM bit by bit, straight from the polynomial: the reference the
// table-driven engine is checked against.
inline std::uint16_t reference_crc(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

}  // namespace crc_test
