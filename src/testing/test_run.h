// The one test rig of a Run: the in-memory disk (or another file system), the
// fake clock and programs, an allocator that can be made to fail, and
// recording screens, with the helper that catches the exit code of an ending.
#pragma once

#include <optional>

#include "base/exit_codes.h"
#include "base/run.h"
#include "testing/failing_allocator.h"
#include "testing/fake_clock.h"
#include "testing/fake_programs.h"
#include "testing/memory_disk.h"
#include "testing/recording_screens.h"

namespace zelt {

struct TestRunSetup {
  // The run's file system; null: the rig's own MemoryDisk.
  FileSystem* files = nullptr;
  // Handed to the FailingAllocator: the first allocation that fails (0: none).
  int fail_allocation_at = 0;
  // That allocation and every later one fail, or that one alone.
  FailingAllocator::Failing failing = FailingAllocator::Failing::FROM_THEN_ON;
  // Allocate both stream buffers (zero-filled) as start-up does, for tests of
  // a pass's steps.
  bool stream_buffers = false;
};

class TestRun {
 public:
  // The run's date is the clock's (in 1994); its options and slots are the
  // defaults, for a test to set.
  explicit TestRun(TestRunSetup setup = {});
  // Releases the stream buffers when the run still holds them.
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  MemoryDisk disk;
  FakeClock clock;
  FakeProgramRunner programs;
  FailingAllocator memory;
  RecordingScreens screens;
  Run run;
};

// Runs `step` and returns the exit code it ended the run with, or nullopt
// when it returned.
template <typename Step>
std::optional<int> exit_code_of(Step step) {
  try {
    step();
  } catch (const ProcessEnd& end) {
    return static_cast<int>(end.code);
  }
  return std::nullopt;
}

}  // namespace zelt
