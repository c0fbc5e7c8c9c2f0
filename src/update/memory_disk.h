// A FileSystem over files held in memory, for tests of the pass steps:
// directory order kept, names case-blind, read-only files, reads that fail
// after a number of bytes, new files with a write budget that appear under
// their name only at commit, and close_all that drops uncommitted ones.
// Directory search uses the program's own DOS name matching.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

class MemoryDisk : public FileSystem {
 public:
  struct Entry {
    std::string path;  // as stored: "NODELIST.123", "C:\NL\NODEDIFF.130"
    std::string data;
    bool read_only = false;
    bool directory = false;
    // Reads fail once this many bytes have been read; negative: never.
    long fail_reads_after = -1;
  };

  // The files, in directory order.
  std::vector<Entry> entries;
  // Bytes that writes to new files may still store; negative: no limit.
  long write_budget = -1;
  // When set, commit() reports this instead of doing its work.
  bool commit_fails = false;
  // A file of the new file's name that appears between create_new and commit.
  bool name_taken_at_commit = false;

  // What happened, for the tests to look at.
  int write_calls = 0;
  int open_handles = 0;
  int uncommitted_files = 0;  // created, neither committed nor removed yet
  std::vector<std::string> removed;

  Entry& add(const std::string& path, const std::string& data);
  // The entry of that name (case-blind), or nullptr.
  Entry* find(const std::string& path);

  std::unique_ptr<FileHandle> open_existing(const std::string& path) override;
  std::unique_ptr<FileHandle> open_for_reading(const std::string& path) override;
  std::unique_ptr<NewFile> create_new(const std::string& path) override;
  bool exists(const std::string& path) override;
  bool remove(const std::string& path) override;
  std::vector<std::string> find_files(const std::string& pattern) override;
  std::uint64_t free_bytes() override { return 1u << 30; }
  void close_all() override;

  // Handles register themselves here while they are open.
  class Handle;
  class Created;
  void forget(Handle* handle);

 private:
  std::vector<Handle*> live_;
};
