#include "testing/test_run.h"

namespace zelt {

TestRun::TestRun(TestRunSetup setup)
    : memory(setup.fail_allocation_at, setup.failing),
      run(Platform{setup.files != nullptr ? *setup.files : disk, clock, programs, memory},
          screens) {
  run.run_date = clock.now;
  if (setup.stream_buffers) {
    run.buffers.nodediff_buffer = memory.allocate(kStreamBufferSize, true);
    run.buffers.prev_nodelist_buffer = memory.allocate(kStreamBufferSize, true);
    run.buffers.new_nodelist_buffer = memory.allocate(kOutputBufferSize, true);
  }
}

TestRun::~TestRun() {
  memory.release(run.buffers.nodediff_buffer);
  memory.release(run.buffers.prev_nodelist_buffer);
  memory.release(run.buffers.new_nodelist_buffer);
}

}  // namespace zelt
