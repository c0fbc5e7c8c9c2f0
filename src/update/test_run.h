// A Run over fakes for the tests of the pass steps: a MemoryDisk, a fixed
// clock, no programs, heap buffers and recording screens.
#pragma once

#include <optional>
#include <string>

#include "base/exit_codes.h"
#include "base/run.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/programs.h"
#include "run/fake_platform.h"
#include "screen/recording_screens.h"
#include "update/memory_disk.h"

struct TestRun {
  TestRun() {
    run.run_date.year = 1994;
    run.buffers.nodediff_buffer = memory.allocate(kStreamBufferSize, true);
    run.buffers.prev_nodelist_buffer = memory.allocate(kStreamBufferSize, true);
  }
  ~TestRun() {
    memory.release(run.buffers.nodediff_buffer);
    memory.release(run.buffers.prev_nodelist_buffer);
  }

  MemoryDisk disk;
  FakeClock clock;
  FakeProgramRunner programs;
  HeapAllocator memory;
  RecordingScreens screens;
  Run run{Platform{disk, clock, programs, memory}, screens};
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
