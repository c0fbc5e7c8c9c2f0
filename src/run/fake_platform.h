// Fakes of the system services for tests of the run driver: a file system
// that only answers free space and counts close-all calls, a fixed clock, and
// a program runner that records what it was asked to run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/programs.h"

class FakeFileSystem : public FileSystem {
 public:
  std::uint64_t free = 1u << 30;
  int close_all_calls = 0;

  std::unique_ptr<FileHandle> open_existing(const std::string&) override { return nullptr; }
  std::unique_ptr<FileHandle> open_for_reading(const std::string&) override { return nullptr; }
  std::unique_ptr<NewFile> create_new(const std::string&) override { return nullptr; }
  bool exists(const std::string&) override { return false; }
  bool remove(const std::string&) override { return false; }
  std::vector<std::string> find_files(const std::string&) override { return {}; }
  std::uint64_t free_bytes() override { return free; }
  void close_all() override { ++close_all_calls; }
};

class FakeClock : public Clock {
 public:
  LocalTime now{1994, 12, 31, 23, 59, 59};
  std::uint64_t ms = 0;
  LocalTime local_now() override { return now; }
  std::uint64_t monotonic_ms() override { return ms; }
  void sleep_ms(std::uint32_t n) override { ms += n; }
};

class FakeProgramRunner : public ProgramRunner {
 public:
  std::map<std::string, std::string> found;  // file name -> path
  bool can_issue = true;
  std::vector<std::string> runs;  // "path arguments" of each run asked for

  std::optional<std::string> find_program(const std::string& name) override {
    auto it = found.find(name);
    if (it == found.end()) return std::nullopt;
    return it->second;
  }
  bool run(const std::string& program, const std::string& arguments) override {
    runs.push_back(program + arguments);
    return can_issue;
  }
};
